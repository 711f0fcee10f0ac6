# Checks a firmware package and writes it out as C++ data (firmware_data.h declares it).
#   cmake -DPACKAGE=package.bin -DOUTPUT=firmware_package.cpp -DLAYOUT=firmware_data.h \
#         -P embed_package.cmake
# A package that is not what firmware_data.h describes stops the build here, before a client
# could send a device firmware whose checksums cannot come out right.

if(NOT PACKAGE OR NOT OUTPUT OR NOT LAYOUT)
    message(FATAL_ERROR "usage: cmake -DPACKAGE=<package.bin> -DOUTPUT=<file.cpp> "
        "-DLAYOUT=<firmware_data.h> -P embed_package.cmake")
endif()
file(REMOVE "${OUTPUT}")

# The layout's numbers are the ones the client is compiled with.
function(layout_value name out)
    file(STRINGS "${LAYOUT}" line REGEX "^constexpr uint32_t ${name} = [0-9]+")
    if(NOT line MATCHES "= ([0-9]+)")
        message(FATAL_ERROR "${LAYOUT}: no ${name}.")
    endif()
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
layout_value(FIRMWARE_BANKS banks)
layout_value(FIRMWARE_BANK_SIZE bank_size)
layout_value(BOOT_LOADER_PAGES boot_pages)
math(EXPR image_size "${banks} * ${bank_size}")
math(EXPR package_size "${image_size} + 2 * (${banks} + 2 * ${boot_pages})")

if(NOT EXISTS "${PACKAGE}" OR IS_DIRECTORY "${PACKAGE}")
    message(FATAL_ERROR "Firmware package ${PACKAGE}: no such file.")
endif()
file(SIZE "${PACKAGE}" size)
if(NOT size EQUAL package_size)
    message(FATAL_ERROR "Firmware package ${PACKAGE}: ${size} bytes; a package has "
        "${package_size} (a ${image_size}-byte image, ${banks} bank checksums and two sets of "
        "${boot_pages} boot-loader checksums).")
endif()

file(READ "${PACKAGE}" hex HEX)
string(TOLOWER "${hex}" hex)
string(REGEX MATCHALL ".." bytes "${hex}")

# CRC-16/XMODEM table: polynomial 0x1021, most significant bit first.
set(table "")
foreach(i RANGE 255)
    math(EXPR c "${i} << 8")
    foreach(k RANGE 7)
        math(EXPR top "${c} & 0x8000")
        if(top)
            math(EXPR c "((${c} << 1) ^ 0x1021) & 0xFFFF")
        else()
            math(EXPR c "(${c} << 1) & 0xFFFF")
        endif()
    endforeach()
    list(APPEND table ${c})
endforeach()

# The 16-bit little-endian value at byte `at`.
function(read_u16 at out)
    math(EXPR high "${at} + 1")
    list(GET bytes ${at} lo)
    list(GET bytes ${high} hi)
    math(EXPR value "0x${hi}${lo}")
    set(${out} ${value} PARENT_SCOPE)
endfunction()

function(hex4 value out)
    math(EXPR text "${value}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${text}" 2 -1 digits)
    string(LENGTH "${digits}" n)
    while(n LESS 4)
        string(PREPEND digits "0")
        math(EXPR n "${n} + 1")
    endwhile()
    string(TOUPPER "${digits}" digits)
    set(${out} "0x${digits}" PARENT_SCOPE)
endfunction()

set(bank_values "")
math(EXPR last_bank "${banks} - 1")
foreach(bank RANGE ${last_bank})
    math(EXPR first "${bank} * ${bank_size}")
    list(SUBLIST bytes ${first} ${bank_size} bank_bytes)
    set(crc 0)
    foreach(b IN LISTS bank_bytes)
        math(EXPR index "((${crc} >> 8) ^ 0x${b}) & 0xFF")
        list(GET table ${index} t)
        math(EXPR crc "((${crc} << 8) & 0xFFFF) ^ ${t}")
    endforeach()
    math(EXPR at "${image_size} + 2 * ${bank}")
    read_u16(${at} expected)
    if(NOT crc EQUAL expected)
        hex4(${expected} expected_text)
        hex4(${crc} crc_text)
        message(FATAL_ERROR "Firmware package ${PACKAGE}: bank ${bank} checksum is "
            "${expected_text}, but the CRC-16/XMODEM of its image bank is ${crc_text}. The "
            "checksums do not belong to this image.")
    endif()
    hex4(${expected} text)
    list(APPEND bank_values ${text})
endforeach()

set(boot_a "")
set(boot_b "")
math(EXPR last_page "${boot_pages} - 1")
foreach(k RANGE ${last_page})
    math(EXPR at_a "${image_size} + 2 * ${banks} + 2 * ${k}")
    math(EXPR at_b "${at_a} + 2 * ${boot_pages}")
    read_u16(${at_a} a)
    read_u16(${at_b} b)
    hex4(${a} a)
    hex4(${b} b)
    list(APPEND boot_a ${a})
    list(APPEND boot_b ${b})
endforeach()

# The image, 16 bytes to a line.
math(EXPR image_hex_length "${image_size} * 2")
string(SUBSTRING "${hex}" 0 ${image_hex_length} image_hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " image_text "${image_hex}")
# CMake's regular expressions have no counted repeats.
set(line_pattern "")
foreach(i RANGE 15)
    string(APPEND line_pattern "0x[0-9a-f][0-9a-f], ")
endforeach()
string(REGEX REPLACE "(${line_pattern})" "    \\1\n" image_text "${image_text}")
string(REPLACE ", \n" ",\n" image_text "${image_text}")

list(JOIN bank_values ", " bank_text)
list(JOIN boot_a ", " boot_a_text)
list(JOIN boot_b ", " boot_b_text)

file(WRITE "${OUTPUT}.part"
"// Generated at build time from ${PACKAGE} by firmware/embed_package.cmake.\n"
"#include \"firmware/firmware_data.h\"\n"
"\n"
"const uint8_t firmware_image[FIRMWARE_IMAGE_SIZE] = {\n"
"${image_text}};\n"
"\n"
"const uint16_t bank_checksums[FIRMWARE_BANKS] = {${bank_text}};\n"
"const uint16_t boot_checksums_a[BOOT_LOADER_PAGES] = {${boot_a_text}};\n"
"const uint16_t boot_checksums_b[BOOT_LOADER_PAGES] = {${boot_b_text}};\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
