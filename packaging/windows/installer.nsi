; The Windows installer of vantle-client, built by scripts/package-windows with makensis:
;
;   makensis -NOCD -DVERSION=0.1.0 -DSTAGE=<the download's folder> -DFILES=<files.nsh>
;            -DOUTFILE=<setup.exe> -DICON=<.ico> -DSIZE_KB=<size> installer.nsi
;
; It installs for the user who runs it, without administrator rights, into
; %LOCALAPPDATA%\Programs\vantle-client, with a Start-menu entry and an entry under
; Settings > Apps (Add or remove programs) that uninstalls it. /S installs or uninstalls
; silently; /D=FOLDER (last on the command line) installs elsewhere.
;
; FILES lists the download's files: an installer that removes exactly what it put there leaves
; a folder the user chose, and anything the user saved in it, alone.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS all

!define PRODUCT "vantle-client"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright 2026 Vantle client maintainers, MIT licence"
VIAddVersionKey /LANG=0 "CompanyName" "Vantle client maintainers"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\vantle-client.exe"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The installer speaks the user's language where it can: the window's own languages.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "SimpChinese"

!include "${FILES}"

Function .onInit
    SetShellVarContext current
    !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Var made_programs

Section "Install"
    ; Windows makes %LOCALAPPDATA%\Programs with the first program installed there; one made
    ; here goes again with this program.
    StrCpy $made_programs 0
    ${IfNot} ${FileExists} "$LOCALAPPDATA\Programs\*.*"
        StrCpy $made_programs 1
    ${EndIf}
    SetOutPath "$INSTDIR"
    !insertmacro VANTLE_INSTALL_FILES
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\vantle-client.exe" "" \
        "$INSTDIR\vantle-client.exe" 0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vantle-client.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Vantle client maintainers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    ${If} $made_programs == 1
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder" 1
    ${EndIf}
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    !insertmacro VANTLE_UNINSTALL_FILES
    Delete "$INSTDIR\uninstall.exe"
    ; Only if empty: what the user saved there stays, and so does the folder.
    RMDir "$INSTDIR"
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder"
    ${If} $0 == 1
        RMDir "$LOCALAPPDATA\Programs"
    ${EndIf}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
