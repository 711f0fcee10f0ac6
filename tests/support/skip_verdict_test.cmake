# Runs skip_probe (PROBE) once per row and checks the exit status ctest will judge and the reason
# printed: a skip is neither a pass nor hidden by a failure, and only the skips named in
# VANTLE_ALLOWED_SKIPS count as passes.
#   filter | VANTLE_ALLOWED_SKIPS | exit status | text the output must hold
cmake_policy(SET CMP0007 NEW) # keep the empty fields of a row
set(rows
    "Probe.Passes||0|"
    "Probe.Passes:Probe.Skips||77|SKIPPED Probe.Skips: no widget here"
    "Probe.Skips|Probe.Sk*|0|no widget here (allowed by VANTLE_ALLOWED_SKIPS)"
    "Probe.Skips|Other.*:Probe.Skip?|0|(allowed by VANTLE_ALLOWED_SKIPS)"
    "Probe.Skips|Probe.Skip|77|SKIPPED Probe.Skips"
    "Probe.Skips|Other.*|77|SKIPPED Probe.Skips"
    "Probe.Fails:Probe.Skips||1|"
    "Probe.Fails:Probe.Skips|*|1|")
set(failures 0)
foreach(row ${rows})
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 filter)
    list(GET fields 1 allowed)
    list(GET fields 2 expected)
    list(GET fields 3 text)
    set(ENV{VANTLE_ALLOWED_SKIPS} "${allowed}")
    execute_process(COMMAND ${PROBE} --gtest_filter=${filter}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(FIND "${output}" "${text}" at)
    if(NOT status STREQUAL expected OR at EQUAL -1)
        message(SEND_ERROR "filter ${filter}, allowed '${allowed}': exit ${status} "
            "(expected ${expected}), output should hold '${text}':\n${output}")
    endif()
endforeach()
