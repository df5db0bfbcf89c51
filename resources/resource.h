// Resource identifiers of setup.exe: icon, version information and the string table.
#pragma once

#ifndef VS_VERSION_INFO
#define VS_VERSION_INFO                         1
#endif

#define IDI_SETUP                               128
#define IDI_COMPLETION                          152

// Side pictures of the wizard (148 x 315 pixels, 256 colours): most pages, the last page.
#define IDB_SIDE_PICTURE                        141
#define IDB_FINISH_PICTURE                      133

// The component tree's item pictures (six of 18 x 18 pixels, magenta transparent) and its
// context menu with its commands.
#define IDB_COMPONENT_PICTURES                  134
#define IDM_COMPONENT_MENU                      108
#define IDM_SELECT_WITH_CHILDREN                32789
#define IDM_SELECT_ALL                          32790
#define IDM_CLEAR_ALL                           32791

// Dialog templates: the wizard frame, its pages (the template id is also the page's id for
// jumps) and the small dialogs of an interactive run.
#define IDD_ABOUT                               100
#define IDD_WELCOME                             123
#define IDD_USER_INFO                           126
#define IDD_LICENSE                             129
#define IDD_FINISH                              130
#define IDD_WIZARD                              131
#define IDD_SETUP_TYPE                          132
#define IDD_COMPONENTS                          138
#define IDD_DESTINATION                         139
#define IDD_MAINTENANCE                         141
#define IDD_CANCEL_CONFIRM                      142
#define IDD_SHELL_LINKS                         145
#define IDD_COMPLETION                          146
#define IDD_PROGRAMS                            152
#define IDD_REGISTRATION                        153
#define IDD_TUNING                              154

// The wizard frame's controls, and the About entry of its system menu.
#define IDC_SIDE_PICTURE                        1025
#define IDC_PAGE_PLACEHOLDER                    1010
#define IDC_WIZARD_BACK                         12323
#define IDC_WIZARD_NEXT                         12324
#define IDC_WIZARD_FINISH                       12325
#define IDM_ABOUT_SETUP                         16

// Page controls. 1028 is the heading in the title font on every page that has one.
#define IDC_PAGE_HEADING                        1028
#define IDC_WELCOME_ICON                        1000
#define IDC_WELCOME_TEXT                        2035
#define IDC_WELCOME_NOTE                        2037
#define IDC_WELCOME_PROMPT                      2038
#define IDC_LICENSE_FRAME                       2044
#define IDC_LICENSE_ACCEPT                      1022
#define IDC_LICENSE_DECLINE                     1023
#define IDC_USER_NAME                           2047
#define IDC_USER_ORGANIZATION                   2046
#define IDC_REGISTRATION_IDENTIFIER             1042
#define IDC_REGISTRATION_PASSWORD               1043
#define IDC_TUNING_PORT                         1046
#define IDC_PROGRAMS_LIST                       1027
#define IDC_FINISH_SUMMARY                      1030
#define IDC_FINISH_HEADING                      1033
#define IDC_FINISH_PROMPT                       1032

// Controls of the destination, setup type, components, shortcuts and maintenance pages. The drive
// list has one id on both pages that show one.
#define IDC_DESTINATION_PATH                    2008
#define IDC_DESTINATION_BROWSE                  1006
#define IDC_DRIVE_LIST                          2017
#define IDC_SETUP_TYPE_GROUP                    2007
#define IDC_SETUP_TYPICAL                       2002
#define IDC_SETUP_MINIMAL                       2003
#define IDC_SETUP_CUSTOM                        2004
#define IDC_SETUP_TYPICAL_TEXT                  1037
#define IDC_SETUP_MINIMAL_TEXT                  1038
#define IDC_SETUP_CUSTOM_TEXT                   1039
#define IDC_COMPONENTS_HEADING                  1010
#define IDC_COMPONENT_TREE                      1005
#define IDC_SHELL_LINKS_FOLDER                  1015
#define IDC_FOLDER_TREE                         1014
#define IDC_DESKTOP_SHORTCUTS                   1018
#define IDC_MAINTENANCE_ADD_REMOVE              2032
#define IDC_MAINTENANCE_REINSTALL               2033
#define IDC_MAINTENANCE_REMOVE_ALL              2034
#define IDC_MAINTENANCE_ADD_REMOVE_TEXT         1035
#define IDC_MAINTENANCE_REMOVE_ALL_TEXT         1036

// Controls of the small dialogs.
#define IDC_ABOUT_VERSION                       1027
#define IDC_COMPLETION_MESSAGE                  1029
#define IDC_COMPLETION_README                   1028

// Range of the string table numbers (not every number is used).
#define IDS_FIRST                               101
#define IDS_LAST                                175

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
#define IDS_BAD_START_MENU_FOLDER               175

// The progress window of the folder rights: template 148, the item being worked on in 1041.
#define IDD_RIGHTS_PROGRESS                     148
#define IDC_RIGHTS_PROGRESS_ITEM                1041
