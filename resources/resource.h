// Resource identifiers of setup.exe: icon, version information and the string table.
#pragma once

#ifndef VS_VERSION_INFO
#define VS_VERSION_INFO                         1
#endif

#define IDI_SETUP                               128

// Range of the string table numbers (not every number is used).
#define IDS_FIRST                               101
#define IDS_LAST                                174

#define IDS_ABOUT_MENU_ITEM                     101
#define IDS_COLUMN_DRIVE                        104
#define IDS_COLUMN_AVAILABLE                    105
#define IDS_COLUMN_REQUIRED                     106
#define IDS_COLUMN_DIFFERENCE                   107
#define IDS_UNSUPPORTED_WINDOWS                 108
#define IDS_BROWSE_DESTINATION_TITLE            110
#define IDS_CANNOT_OPEN_FILE                    111
#define IDS_INSTALLED_VERSION_FOUND             112
#define IDS_PREVIOUS_INSTALLATION_NOT_FOUND     113
#define IDS_SETUP_TYPE_TYPICAL                  114
#define IDS_SETUP_TYPE_MINIMAL                  115
#define IDS_SETUP_TYPE_CUSTOM                   116
#define IDS_SETUP_TYPE_ADD_REMOVE               118
#define IDS_SETUP_TYPE_REINSTALL                119
#define IDS_SETUP_TYPE_REMOVE_ALL               120
#define IDS_REMOVAL_COMPLETE                    121
#define IDS_CANNOT_EXECUTE_PROGRAM              122
#define IDS_PROGRAM_RETURNED_ERROR              123
#define IDS_ADMIN_RIGHTS_REQUIRED               124
#define IDS_REGISTRY_KEY_ACCESS_DENIED          125
#define IDS_APPLICATION_RUNNING                 126
#define IDS_SERVICE_ADD_FAILED                  127
#define IDS_SERVICE_REMOVE_FAILED               128
#define IDS_NOT_ENOUGH_DISK_SPACE               130
#define IDS_DRIVE_SPACE_UNKNOWN                 131
#define IDS_CANNOT_COPY_FILE                    132
#define IDS_TITLE_WELCOME                       133
#define IDS_TITLE_LICENSE                       134
#define IDS_TITLE_USER_INFO                     135
#define IDS_TITLE_DESTINATION                   136
#define IDS_TITLE_SETUP_TYPE                    137
#define IDS_TITLE_COMPONENTS                    138
#define IDS_TITLE_FINISH                        139
#define IDS_TITLE_SHELL_LINKS                   140
#define IDS_TITLE_MAINTENANCE                   141
#define IDS_TITLE_PROGRAMS                      142
#define IDS_SETUP_INTERRUPTED                   143
#define IDS_COLUMN_DESCRIPTION                  144
#define IDS_COLUMN_PROGRAM                      145
#define IDS_ANOTHER_SETUP_RUNNING               146
#define IDS_USER_FILES_LEFT                     147
#define IDS_CANNOT_REMOVE_ALL_FILES             148
#define IDS_FOLDER_WILL_BE_DELETED              149
#define IDS_TITLE_ADD_REMOVE_COMPONENTS         150
#define IDS_YES                                 151
#define IDS_NO                                  152
#define IDS_CREATE_MISSING_FOLDER               154
#define IDS_ANOTHER_SECURITY_PROGRAM            157
#define IDS_SUMMARY_SETUP_TYPE                  158
#define IDS_SUMMARY_DESTINATION                 159
#define IDS_SUMMARY_INSTALLED_COMPONENTS        160
#define IDS_SUMMARY_REMOVED_COMPONENTS          161
#define IDS_SUMMARY_START_MENU_FOLDER           162
#define IDS_SUMMARY_DESKTOP_SHORTCUTS           163
#define IDS_TITLE_DONE                          164
#define IDS_SERVICE_MARKED_FOR_DELETION         165
#define IDS_DRIVER_LOAD_ORDER_FAILED            166
#define IDS_IP_FORWARDING_ENABLED               167
#define IDS_TITLE_REGISTRATION                  168
#define IDS_CHECK_ENTERED_DATA                  169
#define IDS_TITLE_TUNING                        170
#define IDS_DEVICE_NOT_FOUND                    171
#define IDS_INSTALLATION_ERROR                  173
#define IDS_UNSAFE_DESTINATION                  174

// The progress window of the folder rights: template 148, the item being worked on in 1041.
#define IDD_RIGHTS_PROGRESS                     148
#define IDC_RIGHTS_PROGRESS_ITEM                1041
