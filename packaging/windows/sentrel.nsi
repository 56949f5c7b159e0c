; The installer of sentrel for Windows: sentrel-<version>-setup.exe.
;
;   makensis -DVERSION=1.2.3.4 -DSTAGE=folder -DSTAGE_ICON=file.ico -DOUTFILE=setup.exe sentrel.nsi
;
; STAGE holds what the release zip holds (the four programs, sentrel.cfg,
; README-Windows.txt, LICENSE.txt, THIRD-PARTY-NOTICES.txt) and sentrel.ico.
;
; It installs for the user who runs it by default, into
; %LOCALAPPDATA%\Programs\sentrel, where that user may write: the watcher and
; songlib keep their files (settings, log, job and result files, catalog) beside
; themselves. "For all users" installs into Program Files and lets the Users group
; write the program folder. It writes BaseMonitorDir and PlaylistOutputFilename
; into sentrel.cfg, makes the music library (songlib root add, scan, analyse),
; adds Start-menu entries and, unless asked not to, starts sentrel and the
; library watch with Windows: songlib-watch.exe runs songlib watch without a
; console window, its log songlib-watch.log beside the catalog.
; The uninstaller ends a running watcher and library watch and removes the
; programs; the settings, the catalog and the watch's log stay unless asked.
;
; Command line (all optional; /S runs it without pages):
;   /S                 silent
;   /CurrentUser       for the current user (the default)
;   /AllUsers          for all users (needs an administrator)
;   /MUSIC=folder      the music folder (silent: no library without it)
;   /SHARE=\\PC\music  the music folder's share name, as the players reach it
;   /BASE=folder       BaseMonitorDir (default: the one in sentrel.cfg, else C:\ATCommand)
;   /NOAUTOSTART       do not start sentrel and the library watch with Windows
;   /LASTACCESS        turn last-access times on (fsutil) when they are off
;   /D=folder          the program folder (last, no quotes)
; The uninstaller takes /S and /PURGE (remove the settings, the catalog and the
; library watch's log too).

Unicode true
!ifndef VERSION | STAGE | STAGE_ICON | OUTFILE
  !error "usage: makensis -DVERSION=x.y.z.w -DSTAGE=folder -DSTAGE_ICON=file.ico -DOUTFILE=file sentrel.nsi"
!endif

!define PRODUCT "sentrel"
!define SETTINGS_KEY "Software\sentrel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\sentrel"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define WATCH_RUN_VALUE "songlib-watch"
!define FILESYSTEM_KEY "SYSTEM\CurrentControlSet\Control\FileSystem"
!define PLAYLIST_NAME "Auto Generated Playlist.m3u"
; The Users group, by its well-known SID, whatever the language of Windows.
!define USERS_SID "*S-1-5-32-545"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "Sentrel"
VIAddVersionKey "FileDescription" "sentrel setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "Comments" "Playlist generation system for AT"
VIAddVersionKey "LegalCopyright" "MIT License, see LICENSE.txt"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallFolder"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallFolder"
!include MultiUser.nsh
!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include TextFunc.nsh
!include WinMessages.nsh

!define MUI_ICON "${STAGE_ICON}"
!define MUI_UNICON "${STAGE_ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

Var MusicFolder
Var MusicShare
Var BaseFolder
Var BaseGiven
Var LastAccessOff
Var Failures
Var MusicField
Var ShareField
Var BaseField

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
Page custom SettingsPage SettingsPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start sentrel now"
!define MUI_FINISHPAGE_RUN_FUNCTION StartWatcher
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README-Windows.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show how to set up the shares and the players"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; --- Ending a running watcher and library watch ------------------------------------
; Each has a hidden window that gets the close request: the watcher's (class
; "sentrel"), as File > Exit sends it, ends it within about two seconds; the
; library watch's (class "songlib watch", of songlib-watch.exe) stops the watch
; in order, or ends it after five seconds. A program that does not end in ten
; seconds holds its files: the user is asked to end it.
!macro STOP_BY_WINDOW_FUNCTION PREFIX NAME CLASS PROGRAM HOWTO
Function ${PREFIX}${NAME}
  FindWindow $0 "${CLASS}"
  ${If} $0 == 0
    Return
  ${EndIf}
  DetailPrint "Ending the running ${PROGRAM}"
  SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=8000
  StrCpy $1 0
  ${Do}
    Sleep 250
    FindWindow $0 "${CLASS}"
    ${If} $0 == 0
      Sleep 500  ; the process ends after its window
      Return
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 >= 40
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PROGRAM} does not end. ${HOWTO}, then choose Retry." /SD IDCANCEL IDRETRY retry
      DetailPrint "${PROGRAM} does not end: ${HOWTO} and run this again"
      Abort "${PROGRAM} is still running"
      retry:
      StrCpy $1 0
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!macro STOP_FUNCTIONS PREFIX
  !insertmacro STOP_BY_WINDOW_FUNCTION "${PREFIX}" StopWatcher "sentrel" "sentrel.exe" "End it with Exit in its tray menu"
  !insertmacro STOP_BY_WINDOW_FUNCTION "${PREFIX}" StopLibraryWatch "songlib watch" "songlib-watch.exe" "End songlib-watch.exe and songlib.exe in the Task Manager"
!macroend
!insertmacro STOP_FUNCTIONS ""
!insertmacro STOP_FUNCTIONS "un."

; The command line with each option's name outside its quotes: "/MUSIC=D:\My Music"
; (as a program quotes an argument with blanks) reads as /MUSIC=D:\My Music".
${Using:StrFunc} StrRep
Function Parameters
  ${GetParameters} $R0
  ${StrRep} $R0 " $R0" ' "/' ' /'
  Push $R0
FunctionEnd

; VAR: the value of the option NAME in the command line PARAMETERS, without the
; quote that Parameters left at its end; empty when it is not given.
!macro OPTION_VALUE PARAMETERS NAME VAR
  ClearErrors
  ${GetOptions} ${PARAMETERS} "${NAME}" ${VAR}
  StrCpy $R9 ${VAR} 1 -1
  ${If} $R9 == '"'
    StrCpy ${VAR} ${VAR} -1
  ${EndIf}
!macroend

; LastAccessOff: 1 when NTFS keeps last-access times from changing (the low bit of
; NtfsDisableLastAccessUpdate; Windows 10 sets the high bit for its own choice).
Function CheckLastAccess
  StrCpy $LastAccessOff 0
  ClearErrors
  ReadRegDWORD $R3 HKLM "${FILESYSTEM_KEY}" "NtfsDisableLastAccessUpdate"
  ${IfNot} ${Errors}
    IntOp $R3 $R3 & 1
    StrCpy $LastAccessOff $R3
  ${EndIf}
FunctionEnd

; The BaseMonitorDir of the settings already there, unless one was given.
Function TakeExistingBase
  ${If} $BaseGiven == 1
    Return
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\sentrel.cfg"
    ClearErrors
    ${ConfigRead} "$INSTDIR\sentrel.cfg" "BaseMonitorDir=" $R4
    ${IfNot} ${Errors}
    ${AndIf} $R4 != ""
      StrCpy $BaseFolder $R4
    ${EndIf}
  ${EndIf}
  ${If} $BaseFolder == ""
    StrCpy $BaseFolder "C:\ATCommand"
  ${EndIf}
FunctionEnd

; --- The page of folders -----------------------------------------------------------
Function SettingsPage
  Call TakeExistingBase
  !insertmacro MUI_HEADER_TEXT "Music and players" "The music the players play, and the folder they start requests in."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 10u "The music folder on this PC (empty: make the library later with songlib):"
  Pop $0
  ${NSD_CreateDirRequest} 0 11u 82% 12u "$MusicFolder"
  Pop $MusicField
  ${NSD_CreateBrowseButton} 84% 10u 16% 14u "Browse..."
  Pop $0
  ${NSD_OnClick} $0 BrowseMusic
  ${NSD_CreateLabel} 0 30u 100% 10u "Its share name, as the players reach it:"
  Pop $0
  ${NSD_CreateText} 0 41u 100% 12u "$MusicShare"
  Pop $ShareField
  ${NSD_CreateLabel} 0 60u 100% 18u "The players' folder (BaseMonitorDir): one folder per player with its trigger playlist; share it too. The mix is written there."
  Pop $0
  ${NSD_CreateDirRequest} 0 79u 82% 12u "$BaseFolder"
  Pop $BaseField
  ${NSD_CreateBrowseButton} 84% 78u 16% 14u "Browse..."
  Pop $0
  ${NSD_OnClick} $0 BrowseBase
  nsDialogs::Show
FunctionEnd

Function BrowseMusic
  ${NSD_GetText} $MusicField $R0
  nsDialogs::SelectFolderDialog "The music folder" "$R0"
  Pop $R0
  ${If} $R0 != error
    ${NSD_SetText} $MusicField $R0
  ${EndIf}
FunctionEnd

Function BrowseBase
  ${NSD_GetText} $BaseField $R0
  nsDialogs::SelectFolderDialog "The players' folder" "$R0"
  Pop $R0
  ${If} $R0 != error
    ${NSD_SetText} $BaseField $R0
  ${EndIf}
FunctionEnd

Function SettingsPageLeave
  ${NSD_GetText} $MusicField $MusicFolder
  ${NSD_GetText} $ShareField $MusicShare
  ${NSD_GetText} $BaseField $BaseFolder
  StrCpy $BaseGiven 1
  ${If} $MusicFolder != ""
    ${IfNot} ${FileExists} "$MusicFolder\*.*"
      MessageBox MB_OK|MB_ICONEXCLAMATION "There is no folder $MusicFolder. Choose the folder that holds the music, or leave the field empty."
      Abort
    ${EndIf}
    StrCpy $R0 $MusicShare 2
    ${If} $R0 != "\\"
      MessageBox MB_OK|MB_ICONEXCLAMATION "The share name must be a network path such as \\PC\music: the name under which the players see the music folder."
      Abort
    ${EndIf}
  ${EndIf}
  ${If} $BaseFolder == ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "Name the players' folder (BaseMonitorDir), for example C:\ATCommand."
    Abort
  ${EndIf}
FunctionEnd

; FILE readable and runnable by the Users group, written only by the
; administrators and the system (its inherited rights replaced).
!define ADMINISTRATORS_SID "*S-1-5-32-544"
!define SYSTEM_SID "*S-1-5-18"
!macro PROTECT_FILE FILE
  nsExec::ExecToLog 'icacls "${FILE}" /inheritance:r /grant:r ${ADMINISTRATORS_SID}:F ${SYSTEM_SID}:F ${USERS_SID}:RX'
  Pop $R0
  ${If} $R0 != 0
    DetailPrint "${FILE} could not be kept from the Users group's changes (icacls: $R0)"
  ${EndIf}
!macroend

; --- What is installed -------------------------------------------------------------
Section "sentrel" SecProgram
  SectionIn RO
  ; Running programs hold their files.
  Call StopWatcher
  Call StopLibraryWatch
  SetOutPath "$INSTDIR"
  File "${STAGE}\sentrel.exe"
  File "${STAGE}\Vorblend.exe"
  File "${STAGE}\songlib.exe"
  File "${STAGE}\songlib-watch.exe"
  File "${STAGE}\README-Windows.txt"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\THIRD-PARTY-NOTICES.txt"
  ; Settings already there stay; the folders are set in them.
  ${IfNot} ${FileExists} "$INSTDIR\sentrel.cfg"
    File "${STAGE}\sentrel.cfg"
  ${EndIf}
  Call TakeExistingBase
  ${ConfigWrite} "$INSTDIR\sentrel.cfg" "BaseMonitorDir=" "$BaseFolder" $R0
  ${ConfigWrite} "$INSTDIR\sentrel.cfg" "PlaylistOutputFilename=" "$BaseFolder\${PLAYLIST_NAME}" $R0
  DetailPrint "sentrel.cfg: BaseMonitorDir=$BaseFolder"
  CreateDirectory "$BaseFolder"
  ${If} $MultiUser.InstallMode == "AllUsers"
    ; Every user who starts the watcher writes its files beside it.
    nsExec::ExecToLog 'icacls "$INSTDIR" /grant ${USERS_SID}:(OI)(CI)M'
    Pop $R0
    ${If} $R0 != 0
      DetailPrint "The Users group could not be given write access to $INSTDIR (icacls: $R0): give it by hand in the folder's properties, Security"
    ${EndIf}
    ; But what runs, and the settings that say what runs, stay the
    ; administrators': a user who could replace them would run a program in the
    ; session of everyone who logs on.
    !insertmacro PROTECT_FILE "$INSTDIR\sentrel.exe"
    !insertmacro PROTECT_FILE "$INSTDIR\Vorblend.exe"
    !insertmacro PROTECT_FILE "$INSTDIR\songlib.exe"
    !insertmacro PROTECT_FILE "$INSTDIR\songlib-watch.exe"
    !insertmacro PROTECT_FILE "$INSTDIR\sentrel.cfg"
  ${EndIf}

  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} $MultiUser.InstallMode == "AllUsers"
    !insertmacro PROTECT_FILE "$INSTDIR\uninstall.exe"
  ${EndIf}
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallFolder" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "sentrel"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sentrel.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $R0

  CreateDirectory "$SMPROGRAMS\sentrel"
  CreateShortcut "$SMPROGRAMS\sentrel\sentrel.lnk" "$INSTDIR\sentrel.exe"
  CreateShortcut "$SMPROGRAMS\sentrel\sentrel log.lnk" "$WINDIR\notepad.exe" '"$INSTDIR\sentrel.log"'
  CreateShortcut "$SMPROGRAMS\sentrel\sentrel settings.lnk" "$WINDIR\notepad.exe" '"$INSTDIR\sentrel.cfg"'
  CreateShortcut "$SMPROGRAMS\sentrel\Uninstall sentrel.lnk" "$INSTDIR\uninstall.exe" "/$MultiUser.InstallMode"
SectionEnd

Section "Start sentrel and the library watch with Windows" SecAutostart
  WriteRegStr SHCTX "${RUN_KEY}" "sentrel" '"$INSTDIR\sentrel.exe"'
  ; The library watch keeps the catalog following the music folder, hidden.
  WriteRegStr SHCTX "${RUN_KEY}" "${WATCH_RUN_VALUE}" '"$INSTDIR\songlib-watch.exe"'
SectionEnd

Section "Make the music library (songlib scan and analyse)" SecLibrary
  ${If} $MusicFolder == ""
    DetailPrint "No music folder named: make the library later with songlib root add, scan and analyse"
    Return
  ${EndIf}
  SetOutPath "$INSTDIR"
  ReadRegStr $R0 SHCTX "${SETTINGS_KEY}" "MusicFolder"
  ReadRegStr $R1 SHCTX "${SETTINGS_KEY}" "MusicShare"
  ${If} $R0 != $MusicFolder
  ${OrIf} $R1 != $MusicShare
  ${OrIfNot} ${FileExists} "$INSTDIR\songlib.db"
    DetailPrint "songlib root add $MusicFolder $MusicShare"
    nsExec::ExecToLog '"$INSTDIR\songlib.exe" root add "$MusicFolder" "$MusicShare"'
    Pop $R2
    ${If} $R2 != 0
      DetailPrint "songlib root add failed (see above): the music of $MusicFolder is not in the library"
      IntOp $Failures $Failures + 1
      Return
    ${EndIf}
    WriteRegStr SHCTX "${SETTINGS_KEY}" "MusicFolder" "$MusicFolder"
    WriteRegStr SHCTX "${SETTINGS_KEY}" "MusicShare" "$MusicShare"
  ${EndIf}
  DetailPrint "songlib scan: reading the songs' tags"
  nsExec::ExecToLog '"$INSTDIR\songlib.exe" scan'
  Pop $R2
  ${If} $R2 != 0
    DetailPrint "songlib scan failed (see above): run it again in a command window in $INSTDIR"
    IntOp $Failures $Failures + 1
    Return
  ${EndIf}
  DetailPrint "songlib analyse: listening to the songs (may take a while; run it again later to finish)"
  nsExec::ExecToLog '"$INSTDIR\songlib.exe" analyse'
  Pop $R2
  ${If} $R2 != 0
    DetailPrint "songlib analyse failed (see above): run it again in a command window in $INSTDIR"
    IntOp $Failures $Failures + 1
  ${EndIf}
SectionEnd

Section "Turn on last-access times (fsutil behavior set disablelastaccess 0)" SecLastAccess
  ; The watcher sees a player start its trigger by the file's last-access time.
  UserInfo::GetAccountType
  Pop $R0
  ${If} $R0 == "Admin"
    nsExec::ExecToLog 'fsutil behavior set disablelastaccess 0'
    Pop $R1
  ${Else}
    ExecShellWait "runas" "fsutil" "behavior set disablelastaccess 0" SW_HIDE
    StrCpy $R1 0
  ${EndIf}
  Call CheckLastAccess
  ${If} $LastAccessOff == 1
    DetailPrint "Last-access times are still off: run fsutil behavior set disablelastaccess 0 as administrator"
  ${Else}
    DetailPrint "Last-access times are on (a restart of Windows may be needed)"
  ${EndIf}
SectionEnd

Section "-finish"
  ${IfNot} ${SectionIsSelected} ${SecAutostart}
    DeleteRegValue SHCTX "${RUN_KEY}" "sentrel"
    DeleteRegValue SHCTX "${RUN_KEY}" "${WATCH_RUN_VALUE}"
  ${EndIf}
  ${If} $Failures != 0
    SetErrorLevel 2
    MessageBox MB_OK|MB_ICONEXCLAMATION "sentrel is installed, but the music library is not complete: see the details. Run songlib scan and songlib analyse in a command window in $INSTDIR." /SD IDOK
  ${EndIf}
SectionEnd

; The watcher and the library watch with the user's own rights, also when this
; installer runs as an administrator: Explorer starts them.
Function StartWatcher
  UserInfo::GetAccountType
  Pop $R0
  ${If} $R0 == "Admin"
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\sentrel.exe"'
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\songlib-watch.exe"'
  ${Else}
    Exec '"$INSTDIR\sentrel.exe"'
    Exec '"$INSTDIR\songlib-watch.exe"'
  ${EndIf}
FunctionEnd

; --- The uninstaller ---------------------------------------------------------------
Section "un.sentrel" SecUnProgram
  SectionIn RO
  Call un.StopWatcher
  Call un.StopLibraryWatch
  Delete "$INSTDIR\sentrel.exe"
  Delete "$INSTDIR\Vorblend.exe"
  Delete "$INSTDIR\songlib.exe"
  Delete "$INSTDIR\songlib-watch.exe"
  Delete "$INSTDIR\README-Windows.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  ; What the watcher and the generator write beside themselves.
  Delete "$INSTDIR\sentrel.log"
  Delete "$INSTDIR\sentrel.log.1"
  Delete "$INSTDIR\pl.txt"
  Delete "$INSTDIR\plresult.txt"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\sentrel\sentrel.lnk"
  Delete "$SMPROGRAMS\sentrel\sentrel log.lnk"
  Delete "$SMPROGRAMS\sentrel\sentrel settings.lnk"
  Delete "$SMPROGRAMS\sentrel\Uninstall sentrel.lnk"
  RMDir "$SMPROGRAMS\sentrel"
  ReadRegStr $R0 SHCTX "${RUN_KEY}" "sentrel"
  ${If} $R0 == '"$INSTDIR\sentrel.exe"'
    DeleteRegValue SHCTX "${RUN_KEY}" "sentrel"
  ${EndIf}
  ReadRegStr $R0 SHCTX "${RUN_KEY}" "${WATCH_RUN_VALUE}"
  ${If} $R0 == '"$INSTDIR\songlib-watch.exe"'
    DeleteRegValue SHCTX "${RUN_KEY}" "${WATCH_RUN_VALUE}"
  ${EndIf}
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The music folder and share stay with the catalog they went into.
  DeleteRegValue SHCTX "${SETTINGS_KEY}" "InstallFolder"
  DeleteRegKey /IfEmpty SHCTX "${SETTINGS_KEY}"
SectionEnd

Section /o "un.The settings (sentrel.cfg), the music library (songlib.db) and its watch's log" SecPurge
  Delete "$INSTDIR\sentrel.cfg"
  Delete "$INSTDIR\songlib.db"
  Delete "$INSTDIR\songlib.db-wal"
  Delete "$INSTDIR\songlib.db-shm"
  Delete "$INSTDIR\songlib.db-journal"
  ; The library watch's log and the state songlib status reads.
  Delete "$INSTDIR\songlib-watch.log"
  Delete "$INSTDIR\songlib.db-watch.json"
  Delete "$INSTDIR\songlib.db-watch.json.part"
  DeleteRegKey SHCTX "${SETTINGS_KEY}"
SectionEnd

Section "-un.finish"
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    DetailPrint "Kept in $INSTDIR: the settings, the music library and its watch's log"
  ${EndIf}
SectionEnd

; --- Start (after the sections, which it names) ----------------------------------------
Function .onInit
  !insertmacro MULTIUSER_INIT
  StrCpy $Failures 0
  Call Parameters
  Pop $R0
  !insertmacro OPTION_VALUE $R0 "/MUSIC=" $MusicFolder
  !insertmacro OPTION_VALUE $R0 "/SHARE=" $MusicShare
  !insertmacro OPTION_VALUE $R0 "/BASE=" $BaseFolder
  StrCpy $BaseGiven 0
  ${If} $BaseFolder != ""
    StrCpy $BaseGiven 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NOAUTOSTART" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecAutostart}
  ${EndIf}
  ; Shown with the previous installation's answers.
  ${If} $MusicFolder == ""
  ${AndIfNot} ${Silent}
    ReadRegStr $MusicFolder SHCTX "${SETTINGS_KEY}" "MusicFolder"
    ${If} $MusicFolder == ""
      StrCpy $MusicFolder "$MUSIC"
    ${EndIf}
  ${EndIf}
  ${If} $MusicShare == ""
    ReadRegStr $MusicShare SHCTX "${SETTINGS_KEY}" "MusicShare"
  ${EndIf}
  ${If} $MusicShare == ""
    ReadEnvStr $R2 COMPUTERNAME
    StrCpy $MusicShare "\\$R2\music"
  ${EndIf}
  Call CheckLastAccess
  ClearErrors
  ${GetOptions} $R0 "/LASTACCESS" $R1
  ${If} $LastAccessOff == 1
    ${If} ${Errors}
    ${AndIf} ${Silent}
      !insertmacro UnselectSection ${SecLastAccess}
    ${EndIf}
  ${Else}
    !insertmacro UnselectSection ${SecLastAccess}
    SectionSetText ${SecLastAccess} ""
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PURGE" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecPurge}
  ${EndIf}
FunctionEnd
