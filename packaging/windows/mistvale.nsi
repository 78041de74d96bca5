; The Windows installer: Debian's makensis builds it, from scripts/release.sh:
;   makensis -DVERSION=1.0.0 -DFILES=<the Windows files> -DPRESET_LIST=<presets.nsh> -DSIZE=<KiB>
;            -DOUTFILE=<setup.exe> mistvale.nsi
; FILES holds what the zip holds (64-bit\, 32-bit\, mistvale.vst3\, presets\, the texts);
; PRESET_LIST defines PresetFiles, which runs a macro on each preset file's name.
; A component page offers VST3, CLAP and VST 2.4 for 64-bit hosts (chosen at first) and for
; 32-bit ones; two folder pages ask where each VST 2.4 plug-in goes. What it installs, and every
; folder it makes for that, is recorded beside the uninstall entry in the registry, and the
; uninstaller (or an installer run over it, an update) removes exactly that and nothing else: a
; folder only once it is empty.
; The installer is a 32-bit program: the 64-bit folders are named through $PROGRAMFILES64 and
; $COMMONFILES64 and the registry is used in its 64-bit view, or Windows would send all of it to
; the (x86) folders and the 32-bit view.

Unicode true
RequestExecutionLevel admin
SetCompressor /SOLID lzma
Name "Mistvale ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "quillforge Mistvale ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Mistvale"
VIAddVersionKey /LANG=0 "CompanyName" "quillforge"
VIAddVersionKey /LANG=0 "FileDescription" "Mistvale ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) 2026-2027 quillforge"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include x64.nsh
!include "${PRESET_LIST}"

!define RECORD "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mistvale"
!define PRESETS "Mistvale presets"
!define VST3_64_FOLDER "$COMMONFILES64\VST3"
!define CLAP_64_FOLDER "$COMMONFILES64\CLAP"
!define VST3_32_FOLDER "$COMMONFILES32\VST3"
!define CLAP_32_FOLDER "$COMMONFILES32\CLAP"

Var Vst2Folder32  ; the 32-bit VST 2.4 folder; $INSTDIR (/D=) is the 64-bit one
Var ProgramFolder ; the uninstaller and the texts

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_LICENSE "${FILES}\LICENSE.txt"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckChoice
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_HEADER_TEXT "VST 2.4 folder, 64-bit"
!define MUI_PAGE_HEADER_SUBTEXT "Where your 64-bit hosts look for VST 2.4 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The 64-bit mistvale.dll and its presets go into this folder. Choose the folder your 64-bit hosts scan for VST 2.4 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "64-bit VST 2.4 folder"
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipUnlessVst2_64
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "VST 2.4 folder, 32-bit"
!define MUI_PAGE_HEADER_SUBTEXT "Where your 32-bit hosts look for VST 2.4 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The 32-bit mistvale.dll and its presets go into this folder. Choose the folder your 32-bit hosts scan for VST 2.4 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "32-bit VST 2.4 folder"
!define MUI_DIRECTORYPAGE_VARIABLE $Vst2Folder32
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipUnlessVst2_32
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckVst2Folders
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var MadeFolders   ; how many folders the record names as made by this install

; A folder the plug-ins go into (VST3, CLAP, a VST 2.4 folder), made with every folder above it
; that is not there yet. The record names each folder made, outermost first: removed in the
; reverse order, each is emptied of the folders inside it before its own turn comes.
Function MakeFolder  ; the folder on the stack
  Exch $0
  Push $1
  Push $2
  ${Do}  ; no trailing backslash
    StrCpy $1 $0 1 -1
    ${IfThen} $1 != "\" ${|} ${ExitDo} ${|}
    StrCpy $0 $0 -1
  ${Loop}
  ; The folder and those above it that are missing onto the stack, innermost first; $2 counts them.
  StrCpy $1 $0
  StrCpy $2 0
  ${Do}
    ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
    ${IfThen} ${FileExists} "$1\*.*" ${|} ${ExitDo} ${|}
    Push $1
    IntOp $2 $2 + 1
    ${GetParent} $1 $1
  ${Loop}
  CreateDirectory $0
  ${DoWhile} $2 > 0
    Pop $1
    IntOp $2 $2 - 1
    ${If} ${FileExists} "$1\*.*"
      IntOp $MadeFolders $MadeFolders + 1
      WriteRegStr HKLM "${RECORD}" "made folder $MadeFolders" $1
      WriteRegDWORD HKLM "${RECORD}" "made folders" $MadeFolders
    ${EndIf}
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macro MakeFolder FOLDER
  Push "${FOLDER}"
  Call MakeFolder
!macroend

!macro InstallPreset FOLDER NAME
  File "${FILES}\presets\${NAME}"
!macroend
!macro RemovePreset FOLDER NAME
  Delete "${FOLDER}\${NAME}"
!macroend

; Removes what the record says was installed, file by file, then the folders that leaves empty
; (of those above the plug-ins' own, only the ones the install made), and the record. The
; uninstaller runs it, and the installer before it installs anything, so that an update replaces
; what was there.
!macro RemoveRecordedInstall UN
Function ${UN}RemoveRecorded
  ReadRegDWORD $0 HKLM "${RECORD}" "vst3-64"
  ${If} $0 = 1
    Delete "${VST3_64_FOLDER}\mistvale.vst3\Contents\x86_64-win\mistvale.vst3"
    RMDir "${VST3_64_FOLDER}\mistvale.vst3\Contents\x86_64-win"
    RMDir "${VST3_64_FOLDER}\mistvale.vst3\Contents"
    RMDir "${VST3_64_FOLDER}\mistvale.vst3"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${RECORD}" "clap-64"
  ${If} $0 = 1
    Delete "${CLAP_64_FOLDER}\mistvale.clap"
  ${EndIf}
  ReadRegStr $1 HKLM "${RECORD}" "vst2-64 folder"
  ReadRegDWORD $0 HKLM "${RECORD}" "vst2-64"
  ${If} $0 = 1
  ${AndIf} $1 != ""
    Delete "$1\mistvale.dll"
    !insertmacro PresetFiles RemovePreset "$1\${PRESETS}"
    RMDir "$1\${PRESETS}"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${RECORD}" "vst3-32"
  ${If} $0 = 1
    Delete "${VST3_32_FOLDER}\mistvale.vst3\Contents\x86-win\mistvale.vst3"
    RMDir "${VST3_32_FOLDER}\mistvale.vst3\Contents\x86-win"
    RMDir "${VST3_32_FOLDER}\mistvale.vst3\Contents"
    RMDir "${VST3_32_FOLDER}\mistvale.vst3"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${RECORD}" "clap-32"
  ${If} $0 = 1
    Delete "${CLAP_32_FOLDER}\mistvale.clap"
  ${EndIf}
  ReadRegStr $2 HKLM "${RECORD}" "vst2-32 folder"
  ReadRegDWORD $0 HKLM "${RECORD}" "vst2-32"
  ${If} $0 = 1
  ${AndIf} $2 != ""
    Delete "$2\mistvale.dll"
    !insertmacro PresetFiles RemovePreset "$2\${PRESETS}"
    RMDir "$2\${PRESETS}"
  ${EndIf}
  ; The folders the install made, innermost first, each where nothing is left in it: never one
  ; that was there before, nor one that holds something else now.
  ReadRegDWORD $3 HKLM "${RECORD}" "made folders"
  StrCpy $4 $3
  ${DoWhile} $4 > 0
    ReadRegStr $5 HKLM "${RECORD}" "made folder $4"
    ${IfThen} $5 != "" ${|} RMDir $5 ${|}
    IntOp $4 $4 - 1
  ${Loop}
!if "${UN}" == ""
  ; Before an update: those still there stay on the record, in their order, so that the update's
  ; uninstaller removes them once they are empty. On the stack last first, off it first first.
  StrCpy $6 0
  ${DoWhile} $3 > 0
    ReadRegStr $5 HKLM "${RECORD}" "made folder $3"
    ${If} $5 != ""
    ${AndIf} ${FileExists} "$5\*.*"
      Push $5
      IntOp $6 $6 + 1
    ${EndIf}
    IntOp $3 $3 - 1
  ${Loop}
  DeleteRegKey HKLM "${RECORD}"
  StrCpy $MadeFolders 0
  ${DoWhile} $6 > 0
    Pop $5
    IntOp $6 $6 - 1
    IntOp $MadeFolders $MadeFolders + 1
    WriteRegStr HKLM "${RECORD}" "made folder $MadeFolders" $5
    WriteRegDWORD HKLM "${RECORD}" "made folders" $MadeFolders
  ${Loop}
!else
  DeleteRegKey HKLM "${RECORD}"
!endif
FunctionEnd
!macroend
!insertmacro RemoveRecordedInstall ""
!insertmacro RemoveRecordedInstall "un."

Section "-previous install"
  Call RemoveRecorded
SectionEnd

SectionGroup /e "64-bit (for 64-bit hosts)" Group64
  Section "VST3" Vst3_64
    !insertmacro MakeFolder "${VST3_64_FOLDER}"
    SetOutPath "${VST3_64_FOLDER}\mistvale.vst3\Contents\x86_64-win"
    File "${FILES}\mistvale.vst3\Contents\x86_64-win\mistvale.vst3"
    WriteRegDWORD HKLM "${RECORD}" "vst3-64" 1
  SectionEnd
  Section "CLAP" Clap_64
    !insertmacro MakeFolder "${CLAP_64_FOLDER}"
    SetOutPath "${CLAP_64_FOLDER}"
    File "${FILES}\64-bit\mistvale.clap"
    WriteRegDWORD HKLM "${RECORD}" "clap-64" 1
  SectionEnd
  Section "VST 2.4, with the presets" Vst2_64
    !insertmacro MakeFolder "$INSTDIR"
    SetOutPath "$INSTDIR"
    File "${FILES}\64-bit\mistvale.dll"
    SetOutPath "$INSTDIR\${PRESETS}"
    !insertmacro PresetFiles InstallPreset "$INSTDIR\${PRESETS}"
    WriteRegDWORD HKLM "${RECORD}" "vst2-64" 1
    WriteRegStr HKLM "${RECORD}" "vst2-64 folder" "$INSTDIR"
  SectionEnd
SectionGroupEnd

SectionGroup /e "32-bit (for 32-bit hosts)" Group32
  Section /o "VST3" Vst3_32
    !insertmacro MakeFolder "${VST3_32_FOLDER}"
    SetOutPath "${VST3_32_FOLDER}\mistvale.vst3\Contents\x86-win"
    File "${FILES}\mistvale.vst3\Contents\x86-win\mistvale.vst3"
    WriteRegDWORD HKLM "${RECORD}" "vst3-32" 1
  SectionEnd
  Section /o "CLAP" Clap_32
    !insertmacro MakeFolder "${CLAP_32_FOLDER}"
    SetOutPath "${CLAP_32_FOLDER}"
    File "${FILES}\32-bit\mistvale.clap"
    WriteRegDWORD HKLM "${RECORD}" "clap-32" 1
  SectionEnd
  Section /o "VST 2.4, with the presets" Vst2_32
    !insertmacro MakeFolder "$Vst2Folder32"
    SetOutPath "$Vst2Folder32"
    File "${FILES}\32-bit\mistvale.dll"
    SetOutPath "$Vst2Folder32\${PRESETS}"
    !insertmacro PresetFiles InstallPreset "$Vst2Folder32\${PRESETS}"
    WriteRegDWORD HKLM "${RECORD}" "vst2-32" 1
    WriteRegStr HKLM "${RECORD}" "vst2-32 folder" "$Vst2Folder32"
  SectionEnd
SectionGroupEnd

Section "-uninstaller and entry"
  SetOutPath "$ProgramFolder"
  File "${FILES}\LICENSE.txt"
  File "${FILES}\THIRD-PARTY-NOTICES.txt"
  File "${FILES}\README.txt"
  WriteUninstaller "$ProgramFolder\uninstall.exe"
  WriteRegStr HKLM "${RECORD}" "DisplayName" "Mistvale"
  WriteRegStr HKLM "${RECORD}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${RECORD}" "Publisher" "quillforge"
  WriteRegStr HKLM "${RECORD}" "InstallLocation" "$ProgramFolder"
  WriteRegStr HKLM "${RECORD}" "DisplayIcon" "$ProgramFolder\uninstall.exe"
  WriteRegStr HKLM "${RECORD}" "UninstallString" '"$ProgramFolder\uninstall.exe"'
  WriteRegStr HKLM "${RECORD}" "QuietUninstallString" '"$ProgramFolder\uninstall.exe" /S'
  WriteRegDWORD HKLM "${RECORD}" "NoModify" 1
  WriteRegDWORD HKLM "${RECORD}" "NoRepair" 1
  WriteRegDWORD HKLM "${RECORD}" "EstimatedSize" ${SIZE}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${Group64} "The plug-ins for 64-bit hosts."
  !insertmacro MUI_DESCRIPTION_TEXT ${Vst3_64} "mistvale.vst3 into Common Files\VST3."
  !insertmacro MUI_DESCRIPTION_TEXT ${Clap_64} "mistvale.clap into Common Files\CLAP."
  !insertmacro MUI_DESCRIPTION_TEXT ${Vst2_64} "mistvale.dll and the presets into the 64-bit VST 2.4 folder you choose next."
  !insertmacro MUI_DESCRIPTION_TEXT ${Group32} "The plug-ins for 32-bit hosts, into the (x86) folders."
  !insertmacro MUI_DESCRIPTION_TEXT ${Vst3_32} "mistvale.vst3 into Common Files (x86)\VST3."
  !insertmacro MUI_DESCRIPTION_TEXT ${Clap_32} "mistvale.clap into Common Files (x86)\CLAP."
  !insertmacro MUI_DESCRIPTION_TEXT ${Vst2_32} "mistvale.dll and the presets into the 32-bit VST 2.4 folder you choose next."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Selects the component named $R1 if the list in $R0 names it.
!macro ChooseIfListed NAME SECTION
  ${If} $R1 == "${NAME}"
    !insertmacro SelectSection ${SECTION}
    StrCpy $R1 ""
  ${EndIf}
!macroend

; The comma-separated component names in $R0: exactly those are chosen. An unknown name is
; left in $R9.
Function ChooseListed
  !insertmacro UnselectSection ${Vst3_64}
  !insertmacro UnselectSection ${Clap_64}
  !insertmacro UnselectSection ${Vst2_64}
  !insertmacro UnselectSection ${Vst3_32}
  !insertmacro UnselectSection ${Clap_32}
  !insertmacro UnselectSection ${Vst2_32}
  StrCpy $R9 ""
  ${DoWhile} $R0 != ""
    StrCpy $R2 0
    ${Do}
      StrCpy $R3 $R0 1 $R2
      ${IfThen} $R3 == "," ${|} ${ExitDo} ${|}
      ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
      IntOp $R2 $R2 + 1
    ${Loop}
    StrCpy $R1 $R0 $R2
    IntOp $R2 $R2 + 1
    StrCpy $R0 $R0 "" $R2
    ${If} ${RunningX64}
      !insertmacro ChooseIfListed "vst3-64" ${Vst3_64}
      !insertmacro ChooseIfListed "clap-64" ${Clap_64}
      !insertmacro ChooseIfListed "vst2-64" ${Vst2_64}
    ${ElseIf} $R1 == "vst3-64"
    ${OrIf} $R1 == "clap-64"
    ${OrIf} $R1 == "vst2-64"
      StrCpy $R1 ""  ; not offered on 32-bit Windows
    ${EndIf}
    !insertmacro ChooseIfListed "vst3-32" ${Vst3_32}
    !insertmacro ChooseIfListed "clap-32" ${Clap_32}
    !insertmacro ChooseIfListed "vst2-32" ${Vst2_32}
    ${If} $R1 != ""
      StrCpy $R9 $R1
    ${EndIf}
  ${Loop}
FunctionEnd

; The components the record of an earlier install names.
!macro ChooseIfRecorded NAME SECTION
  ReadRegDWORD $0 HKLM "${RECORD}" "${NAME}"
  ${If} $0 = 1
    !insertmacro SelectSection ${SECTION}
  ${Else}
    !insertmacro UnselectSection ${SECTION}
  ${EndIf}
!macroend

!macro Refuse TEXT
  ${IfNot} ${Silent}
    MessageBox MB_ICONSTOP|MB_OK "${TEXT}"
  ${EndIf}
  SetErrorLevel 2
  Quit
!macroend

Function .onInit
  StrCpy $R5 $INSTDIR  ; what /D= gave, if anything
  ${If} ${RunningX64}
    SetRegView 64
  ${Else}
    ; No 64-bit component on 32-bit Windows: the group is neither shown nor chosen.
    SectionSetText ${Group64} ""
    !insertmacro UnselectSection ${Group64}
    !insertmacro SetSectionFlag ${Group64} ${SF_RO}
    !insertmacro UnselectSection ${Vst3_64}
    !insertmacro UnselectSection ${Clap_64}
    !insertmacro UnselectSection ${Vst2_64}
    !insertmacro SetSectionFlag ${Vst3_64} ${SF_RO}
    !insertmacro SetSectionFlag ${Clap_64} ${SF_RO}
    !insertmacro SetSectionFlag ${Vst2_64} ${SF_RO}
    SectionSetText ${Group32} "32-bit"
    !insertmacro SelectSection ${Vst3_32}
    !insertmacro SelectSection ${Clap_32}
    !insertmacro SelectSection ${Vst2_32}
  ${EndIf}
  StrCpy $ProgramFolder "$PROGRAMFILES64\Mistvale"

  ; The folders: given, else an earlier install's, else the usual ones.
  ReadRegStr $0 HKLM "${RECORD}" "vst2-64 folder"
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR $0
  ${EndIf}
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR "$PROGRAMFILES64\VSTPlugins"
  ${EndIf}
  ReadRegStr $Vst2Folder32 HKLM "${RECORD}" "vst2-32 folder"
  ${If} $Vst2Folder32 == ""
    StrCpy $Vst2Folder32 "$PROGRAMFILES32\VSTPlugins"
  ${EndIf}
  ${IfNot} ${RunningX64}
  ${AndIf} $R5 != ""
    StrCpy $Vst2Folder32 $R5  ; /D= names the only VST 2.4 folder there is
  ${EndIf}
  ${GetParameters} $R8
  ClearErrors
  ${GetOptions} $R8 "/VST2DIR32=" $0
  ${IfNot} ${Errors}
    StrCpy $Vst2Folder32 $0
  ${EndIf}

  ; The components: listed, else an earlier install's, else the 64-bit ones (the 32-bit ones on
  ; 32-bit Windows).
  ClearErrors
  ${GetOptions} $R8 "/COMPONENTS=" $R0
  ${IfNot} ${Errors}
    Call ChooseListed
    ${If} $R9 != ""
      !insertmacro Refuse "Unknown component $R9: the components are vst3-64, clap-64, vst2-64, vst3-32, clap-32 and vst2-32."
    ${EndIf}
  ${Else}
    ReadRegStr $0 HKLM "${RECORD}" "DisplayVersion"
    ${If} $0 != ""
      ${If} ${RunningX64}
        !insertmacro ChooseIfRecorded "vst3-64" ${Vst3_64}
        !insertmacro ChooseIfRecorded "clap-64" ${Clap_64}
        !insertmacro ChooseIfRecorded "vst2-64" ${Vst2_64}
      ${EndIf}
      !insertmacro ChooseIfRecorded "vst3-32" ${Vst3_32}
      !insertmacro ChooseIfRecorded "clap-32" ${Clap_32}
      !insertmacro ChooseIfRecorded "vst2-32" ${Vst2_32}
    ${EndIf}
  ${EndIf}
  ${If} ${Silent}
    Call CheckChoice
    Call CheckVst2Folders
  ${EndIf}
FunctionEnd

; At least one plug-in.
Function CheckChoice
  ${IfNot} ${SectionIsSelected} ${Vst3_64}
  ${AndIfNot} ${SectionIsSelected} ${Clap_64}
  ${AndIfNot} ${SectionIsSelected} ${Vst2_64}
  ${AndIfNot} ${SectionIsSelected} ${Vst3_32}
  ${AndIfNot} ${SectionIsSelected} ${Clap_32}
  ${AndIfNot} ${SectionIsSelected} ${Vst2_32}
    ${If} ${Silent}
      !insertmacro Refuse "No component is chosen."
    ${EndIf}
    MessageBox MB_ICONEXCLAMATION|MB_OK "Choose at least one plug-in to install."
    Abort
  ${EndIf}
FunctionEnd

; Both VST 2.4 plug-ins are mistvale.dll: never into one folder.
Function CheckVst2Folders
  ${If} ${SectionIsSelected} ${Vst2_64}
  ${AndIf} ${SectionIsSelected} ${Vst2_32}
  ${AndIf} $INSTDIR == $Vst2Folder32
    ${If} ${Silent}
      !insertmacro Refuse "The 64-bit and the 32-bit VST 2.4 plug-in cannot share the folder $INSTDIR."
    ${EndIf}
    MessageBox MB_ICONEXCLAMATION|MB_OK "The 64-bit and the 32-bit VST 2.4 plug-in cannot share one folder: choose another one for the 32-bit plug-in."
    Abort
  ${EndIf}
FunctionEnd

Function SkipUnlessVst2_64
  ${IfNot} ${SectionIsSelected} ${Vst2_64}
    Abort
  ${EndIf}
FunctionEnd

Function SkipUnlessVst2_32
  ${IfNot} ${SectionIsSelected} ${Vst2_32}
    Abort
  ${EndIf}
FunctionEnd

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.RemoveRecorded
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; This is a copy of uninstall.exe, in a folder of its own in %TEMP%, that Windows deletes at the
  ; next restart; its folder was asked for before it, so it is asked for once more, after it.
  ${GetParent} "$EXEDIR" $0
  ${If} $0 == $TEMP
    RMDir /REBOOTOK "$EXEDIR"
  ${EndIf}
SectionEnd
