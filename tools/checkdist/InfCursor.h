#pragma once
#include <windows.h>
#include <setupapi.h>

#include <string>

// Walks the lines of one section of an open script through SetupAPI, as setup.exe's reads do,
// and says which line of the section it stands on.
class InfCursor {
public:
    // With a key, the cursor visits the lines of that key only, as SetupAPI's own section
    // processing does; without one, every line.
    InfCursor(HINF inf, const std::string& section, const char* key = nullptr);
    // True while the cursor stands on a line.
    explicit operator bool() const { return m_bValid; }
    void Next();
    // The line's index within its section (SetupAPI's count, from 0).
    unsigned Index() const { return m_context.Line; }
    int FieldCount() const;
    // The field's text; empty when there is no such field.
    std::string Text(int field) const;
    bool HasField(int field) const { return field <= FieldCount(); }
    // The field as SetupAPI's integer rule reads it (decimal or "0x" hexadecimal); false when
    // the field is there but is no number.
    bool Number(int field, int& value) const;
    // The key (field 0); for a line without "=" its only value.
    std::string Key() const;

private:
    INFCONTEXT m_context = {};
    std::string m_strKey;
    bool m_bKeyed = false;
    bool m_bValid = false;
};
