/* Identifiers of the watcher's resources, shared by sentrel.rc and the window
   code. Plain defines: the resource compiler reads this file too. */
#pragma once

#define IDI_SENTREL 102
#define IDM_MAIN 101
#define IDM_TRAY 103

#define ID_FILE_EXIT 40001
#define ID_TRAY_SHOWLOG 40002
#define ID_TRAY_EXIT 40003
#define ID_TRAY_GETSTATUS 40004
