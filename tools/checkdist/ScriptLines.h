#pragma once
#include <map>
#include <string>
#include <vector>

// Where the lines of a script's sections stand in its file, so that a finding can name the line
// an author edits. SetupAPI numbers a section's lines from 0 and merges sections of one name;
// comments, empty lines and continued lines ("\" at the end) are not lines of their own.
class ScriptLines {
public:
    // False when the file cannot be read; every line is then 0.
    bool Load(const std::string& path);
    void Parse(const std::string& text);
    // The 1-based line in the file of line `index` of `section` (any case); 0 when unknown.
    int LineOf(const std::string& section, unsigned index) const;
    // The line of the section's header (the first one when it is declared twice); 0 when none.
    int HeaderOf(const std::string& section) const;

private:
    struct Section {
        int nHeader = 0;
        std::vector<int> lines;
    };
    std::map<std::string, Section> m_sections; // by lower-case name
};
