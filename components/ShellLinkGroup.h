#pragma once
#include <string>

// One line of a [Shell links] section: a group of shortcuts the product places.
struct ShellLinkGroup {
    std::string strKey;
    std::string strText;
    int nValue = 0;
    bool bDesktop = false;
};
