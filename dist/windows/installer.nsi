; The installer of Vorna for Windows, built by windows.sh with NSIS:
;   makensis -DVERSION=1.0.0 -DSOURCE=folder -DOUTFILE=setup.exe installer.nsi
; It installs for the player alone by default, without administrator rights, into
; %LOCALAPPDATA%\Programs\Vorna; for everyone (into Program Files) as a choice, which asks for
; them. /S installs silently (for the player alone; /ALLUSERS for everyone). The uninstaller
; removes the program and leaves the player's files (%APPDATA%\Vorna) alone.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "Vorna"
!define PUBLISHER "The Vorna developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorna"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vorna"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "See LICENSE.txt"

!define MUI_ICON "${SOURCE}\vorna.ico"
!define MUI_UNICON "${SOURCE}\vorna.ico"
!define MUI_ABORTWARNING
; The game's own picture (its icon and its title) beside the welcome and the finish.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SOURCE}\side.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${SOURCE}\side.bmp"
!define MUI_FINISHPAGE_RUN "$INSTDIR\vorna.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Play Vorna now"
; The finish page's second choice: a shortcut on the desktop, for those who want one.
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Put a shortcut on the desktop"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION MakeDesktopShortcut

Var AllUsers        ; 1 when installing for everyone
Var ForMe
Var ForEveryone
Var PlayerFiles     ; where the player's own files are, as the uninstaller names it

!define MUI_WELCOMEPAGE_TEXT "This installs Vorna ${VERSION}, a falling-block puzzle game, on this \
computer.$\r$\n$\r$\nYour settings and scores are kept in your own folder (%APPDATA%\Vorna), \
so installing a newer version keeps them.$\r$\n$\r$\nClick Next to go on."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE.txt"
Page custom ModePage ModePageLeave
!define MUI_DIRECTORYPAGE_TEXT_TOP "Vorna will be installed in this folder. To choose another \
one, click Browse. Click Install to start."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE WhileRunning
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Vorna will be removed from the folder below. Your own \
files (settings, scores, replays, screenshots) stay in $PlayerFiles."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE un.WhileRunning
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A running game (or picture tool) holds its program file, so replacing or removing it would
; stop with the system's raw "Error opening file for writing": it is said plainly first, and
; the player may close the game and try again. Silent, the installer ends with status 2.
!macro WHILE_RUNNING un
Function ${un}WhileRunning
  ${Do}
    StrCpy $1 ""
    ${If} ${FileExists} "$INSTDIR\vorna.exe"
      ClearErrors
      FileOpen $0 "$INSTDIR\vorna.exe" a
      ${If} ${Errors}
        StrCpy $1 "vorna.exe"
      ${Else}
        FileClose $0
      ${EndIf}
    ${EndIf}
    ${If} $1 == ""
    ${AndIf} ${FileExists} "$INSTDIR\vorna-pic.exe"
      ClearErrors
      FileOpen $0 "$INSTDIR\vorna-pic.exe" a
      ${If} ${Errors}
        StrCpy $1 "vorna-pic.exe"
      ${Else}
        FileClose $0
      ${EndIf}
    ${EndIf}
    ${If} $1 == ""
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Vorna is running: close it and try again.$\r$\n$\r$\n(In use: $1)" /SD IDCANCEL IDRETRY again
    ${If} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
    Abort
    again:
  ${Loop}
FunctionEnd
!macroend
!insertmacro WHILE_RUNNING ""
!insertmacro WHILE_RUNNING "un."

Function MakeDesktopShortcut
  CreateShortCut "$DESKTOP\Vorna.lnk" "$INSTDIR\vorna.exe" "" "$INSTDIR\vorna.exe" 0
FunctionEnd

; Where and for whom: the registry, the Start menu and the folder follow the choice.
Function UseMode
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $INSTDIR "$PROGRAMFILES64\Vorna"
  ${Else}
    SetShellVarContext current
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Vorna"
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  Call UseMode
FunctionEnd

Function ModePage
  ; Started again with administrator rights for everyone: the choice is made.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Choose who plays" "Install Vorna for yourself or for everyone."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 12u "Just for me (no administrator rights needed)"
  Pop $ForMe
  ${NSD_CreateRadioButton} 0 30u 100% 12u "For everyone on this computer (asks for administrator rights)"
  Pop $ForEveryone
  ${If} $AllUsers == 1
    ${NSD_Check} $ForEveryone
  ${Else}
    ${NSD_Check} $ForMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ForEveryone $0
  ${If} $0 == ${BST_CHECKED}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      ; This process has no administrator rights: the same installer again with them.
      ExecShell "runas" "$EXEPATH" "/ALLUSERS"
      Quit
    ${EndIf}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call UseMode
FunctionEnd

Section "Vorna"
  ; Silent installs have no folder page to ask on.
  Call WhileRunning
  SetOutPath "$INSTDIR"
  File "${SOURCE}\vorna.exe"
  File "${SOURCE}\vorna-pic.exe"
  File "${SOURCE}\README.txt"
  File "${SOURCE}\LICENSE.txt"
  SetOutPath "$INSTDIR\data"
  File "${SOURCE}\data\*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\Vorna.lnk" "$INSTDIR\vorna.exe" "" "$INSTDIR\vorna.exe" 0

  ; The entry of Apps & Features (Programs and Features), per user or for the machine.
  ${If} $AllUsers == 1
    SetRegView 64
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  ${If} $AllUsers == 1
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vorna.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /ALLUSERS'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /ALLUSERS /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  ${Else}
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vorna.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  ${EndIf}
SectionEnd

Function un.onInit
  StrCpy $AllUsers 0
  ; The player's own folder, wherever the program was installed.
  SetShellVarContext current
  StrCpy $PlayerFiles "$APPDATA\Vorna"
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
    SetShellVarContext all
    SetRegView 64
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

; Only what the installer put there: the player's settings, scores and screenshots live in
; %APPDATA%\Vorna and stay.
Section "Uninstall"
  Call un.WhileRunning
  Delete "$INSTDIR\vorna.exe"
  Delete "$INSTDIR\vorna-pic.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\data\*.vrn"
  Delete "$INSTDIR\data\*.pal"
  Delete "$INSTDIR\data\vorna.pce"
  Delete "$INSTDIR\data\icon.png"
  RMDir "$INSTDIR\data"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Vorna.lnk"
  Delete "$DESKTOP\Vorna.lnk"
  ${If} $AllUsers == 1
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${Else}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
