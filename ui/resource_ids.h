// Identifiers of the dialogs, their controls, commands and images, shared by
// the Windows resources (app/quorvel.rc includes this file) and every
// toolkit's dialog, so that all name their controls the same way. Macros,
// with a guard rather than "#pragma once", since the resource compiler reads
// the file too.
#ifndef QUORVEL_UI_RESOURCE_IDS_H
#define QUORVEL_UI_RESOURCE_IDS_H

#define IDD_ABOUT 100
#define IDD_MAIN 102
#define IDI_MAIN 128
#define IDB_SAVE 129

#define IDOK_SAVE 1       // the save button; also the dialog's default command
#define IDCANCEL_CLOSE 2  // "閉じる", Esc and the close box
#define IDM_ABOUT 16

#define IDC_DIRECTORY 1000
#define IDC_BROWSE_DIRECTORY 1001
#define IDC_OUTPUT_FILE 1002
#define IDC_BROWSE_OUTPUT 1003
#define IDC_MODE_TREE 1004
#define IDC_MODE_PATHS 1005
#define IDC_SHOW_TIME 1006
#define IDC_PATTERN 1007
#define IDC_SHOW_SIZE 1008
#define IDC_INCLUDE_HIDDEN 1009
#define IDC_INCLUDE_ALL 1010
#define IDC_SHOW_ATTRIBUTES 1011
#define IDC_OPEN_AFTER 1012
#define IDC_FILE_URL 1013
// While a report is written: what has been listed, the directory being read,
// and the cancel button ("中止"), shown in the save button's place.
#define IDC_PROGRESS_COUNTS 1014
#define IDC_PROGRESS_DIRECTORY 1015
#define IDC_CANCEL_RUN 1016

// Where the main dialog's controls sit, in dialog units (a quarter of the
// font's average character width, an eighth of its height): x, y, width,
// height. The template of app/quorvel.rc, the Qt dialog and the Windows
// dialog's test all place them by these.
#define MAIN_DIALOG_SIZE 240, 180
#define AT_DIRECTORY_LABEL 10, 11, 45, 8
#define AT_DIRECTORY 58, 10, 138, 12
#define AT_BROWSE_DIRECTORY 201, 10, 30, 13
#define AT_OUTPUT_LABEL 10, 31, 45, 8
#define AT_OUTPUT_FILE 58, 29, 138, 12
#define AT_BROWSE_OUTPUT 201, 29, 30, 13
#define AT_MODE_TREE 14, 54, 70, 15
#define AT_MODE_PATHS 14, 70, 70, 15
#define AT_PATTERN_LABEL 14, 105, 26, 8
#define AT_PATTERN 45, 103, 40, 12
#define AT_SHOW_SIZE 110, 54, 105, 15
#define AT_SHOW_TIME 110, 69, 105, 15
#define AT_SHOW_ATTRIBUTES 110, 84, 105, 15
#define AT_FILE_URL 110, 99, 105, 15
#define AT_INCLUDE_HIDDEN 110, 114, 105, 15
#define AT_INCLUDE_ALL 110, 129, 105, 15
#define AT_OPEN_AFTER 14, 121, 86, 15
#define AT_SAVE 127, 151, 50, 19
#define AT_CLOSE 181, 151, 50, 19
#define AT_PROGRESS_COUNTS 10, 140, 98, 18
#define AT_PROGRESS_DIRECTORY 10, 160, 112, 8
#define AT_CANCEL_RUN AT_SAVE  // in the save button's place

// The About box's two texts.
#define IDC_COPYRIGHT 1000
#define IDC_VERSION 1001

#endif  // QUORVEL_UI_RESOURCE_IDS_H
