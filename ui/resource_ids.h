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

// The About box's two texts.
#define IDC_COPYRIGHT 1000
#define IDC_VERSION 1001

#endif  // QUORVEL_UI_RESOURCE_IDS_H
