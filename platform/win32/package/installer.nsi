; The Windows installer, built by scripts/package-windows.sh with makensis:
;   makensis -DVERSION=1.03 -DARCH=x64 -DSTAGE=folder -DICON=mirelvon.ico
;            -DOUTFILE=Mirelvon-1.03-setup-x64.exe installer.nsi
; STAGE holds mirelvon.exe, README.txt and LICENSE.txt.
;
; Per user: no administrator prompt. The game goes into the player's own
; program folder (%LOCALAPPDATA%\Programs\Mirelvon), which the player can
; write, so the settings file lives beside the program as everywhere else.
; A shortcut in the player's Start menu, an entry in Apps & features and the
; .mrv extension of replay files (opened with --replay), all under HKCU. The uninstaller removes all of that and keeps Mirelvon.ini (the
; settings and the ranking) and the replays folder (the player's kept runs)
; unless the player asks for them to go too: by the question it asks, or
; silently with /REMOVESETTINGS.

!ifndef VERSION | ARCH | STAGE | ICON | OUTFILE
  !error "VERSION, ARCH, STAGE, ICON and OUTFILE must be defined"
!endif

!if "${ARCH}" == "x64"
  Target amd64-unicode
!else
  Unicode true
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define NAME "Mirelvon"
!define PUBLISHER "Mirelvon team"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mirelvon"
; Replay files (.mrv) open in the game, registered for this player alone.
!define REPLAY_EXT_KEY "Software\Classes\.mrv"
!define REPLAY_CLASS "Mirelvon.Replay"
!define REPLAY_CLASS_KEY "Software\Classes\${REPLAY_CLASS}"

Name "${NAME}"
Caption "${NAME} ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Mirelvon"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\mirelvon.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${NAME} now"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Mirelvon"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}\mirelvon.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\mirelvon.exe" "" \
    "$INSTDIR\mirelvon.exe" 0 SW_SHOWNORMAL "" "Steer the dot through the walls to the goal"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\mirelvon.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ; A double-click on a replay file watches the run.
  WriteRegStr HKCU "${REPLAY_CLASS_KEY}" "" "Mirelvon replay"
  WriteRegStr HKCU "${REPLAY_CLASS_KEY}\DefaultIcon" "" "$INSTDIR\mirelvon.exe,0"
  WriteRegStr HKCU "${REPLAY_CLASS_KEY}\shell\open\command" "" '"$INSTDIR\mirelvon.exe" --replay "%1"'
  WriteRegStr HKCU "${REPLAY_EXT_KEY}" "" "${REPLAY_CLASS}"
  WriteRegStr HKCU "${REPLAY_EXT_KEY}" "Content Type" "application/x-mirelvon-replay"
  WriteRegStr HKCU "${REPLAY_EXT_KEY}\OpenWithProgids" "${REPLAY_CLASS}" ""
  ; Explorer shows the new icon and handler without a new logon.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\mirelvon.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  ; The lock beside the settings file is the game's own and empty.
  Delete "$INSTDIR\Mirelvon.ini.lock"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  IfErrors 0 remove_settings
  IfFileExists "$INSTDIR\Mirelvon.ini" ask 0
  IfFileExists "$INSTDIR\replays\*.*" ask settings_done
  ask:
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Remove your settings, ranking and kept runs too (Mirelvon.ini and the replays folder)?$\n$\nChoose No to keep them for a later install." \
    /SD IDNO IDNO settings_done
  remove_settings:
  Delete "$INSTDIR\Mirelvon.ini"
  RMDir /r "$INSTDIR\replays"
  settings_done:
  Delete "$INSTDIR\uninstall.exe"
  ; Only when nothing of the player's is left in it.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The extension goes only while it is still the game's: another program
  ; the player chose for .mrv since keeps it.
  DeleteRegKey HKCU "${REPLAY_CLASS_KEY}"
  DeleteRegValue HKCU "${REPLAY_EXT_KEY}\OpenWithProgids" "${REPLAY_CLASS}"
  DeleteRegKey /ifempty HKCU "${REPLAY_EXT_KEY}\OpenWithProgids"
  ReadRegStr $0 HKCU "${REPLAY_EXT_KEY}" ""
  StrCmp $0 "${REPLAY_CLASS}" 0 replay_ext_done
  DeleteRegValue HKCU "${REPLAY_EXT_KEY}" ""
  DeleteRegValue HKCU "${REPLAY_EXT_KEY}" "Content Type"
  DeleteRegKey /ifempty HKCU "${REPLAY_EXT_KEY}"
  replay_ext_done:
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
