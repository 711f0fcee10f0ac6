# vantle_windows_resources(TARGET DESCRIPTION): gives a Windows program its icon, its version
# information (product vantle-client, file version = the project's) and its manifest.
function(vantle_windows_resources target description)
    if(NOT WIN32)
        return()
    endif()
    set(dir ${PROJECT_SOURCE_DIR}/packaging/windows)
    set(VANTLE_RC_NAME ${target})
    set(VANTLE_RC_FILE ${target}.exe)
    set(VANTLE_RC_DESCRIPTION "${description}")
    set(VANTLE_RC_VERSION ${PROJECT_VERSION})
    string(REPLACE "." "," VANTLE_RC_VERSION_COMMAS ${PROJECT_VERSION})
    set(VANTLE_RC_ICON ${dir}/vantle-client.ico)
    set(VANTLE_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    configure_file(${dir}/vantle.manifest ${VANTLE_RC_MANIFEST} @ONLY)
    configure_file(${dir}/vantle.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    # The resource compiler reads the icon and the manifest: a change to them rebuilds it.
    set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
        ${VANTLE_RC_ICON} ${VANTLE_RC_MANIFEST})
endfunction()
