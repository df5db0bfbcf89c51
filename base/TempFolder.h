#pragma once
#include <string>

// A uniquely named folder under the temporary folder, removed with its contents when the object
// ends. Holds no path when the folder could not be created.
class TempFolder {
public:
    TempFolder() = default;
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Create(const char* prefix);
    void Remove();
    const std::string& Path() const { return m_strPath; }
    bool IsCreated() const { return !m_strPath.empty(); }

private:
    std::string m_strPath;
};
