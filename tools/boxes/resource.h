#pragma once

#define IDD_PAGES 100
#define IDC_PAGE_TEXT 101
#define IDC_BACK 102
#define IDC_NEXT 103
