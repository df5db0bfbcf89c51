/*
 * Turns a typed port text into the installer's m_nComPort. OnWizardNext keeps the text, derives
 * the device name and goes on only if the text may name a port and the port is present; otherwise
 * it shows a message and stays. The kept text fills the edit whenever the page window is created.
 */
#include "wizard/TuningPage.h"

#include "base/Messages.h"
#include "base/Prompt.h"
#include "engine/Installer.h"
#include "wizard/ReaderPortText.h"

namespace {
// Message 171 with the device's name; the name goes in as an argument, never as format text.
std::string DeviceNotFoundText(const std::string& device)
{
    const std::string format = LoadResourceString(IDS_DEVICE_NOT_FOUND);
    // With the argument-array flag FormatMessageA reads an array of DWORD_PTR, though its
    // parameter is typed as va_list; hence the cast below.
    DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(device.c_str())};
    char* text = nullptr;
    // With the allocate flag the function stores a new buffer's address in text, so the address of
    // the pointer is passed, and LocalFree must release it.
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER, format.c_str(), 0,
        0, reinterpret_cast<LPSTR>(&text), 0, reinterpret_cast<va_list*>(arguments));
    // If formatting fails, the raw message is shown. The text is copied here, before its buffer is
    // freed.
    std::string message = n && text ? std::string(text, n) : format;
    if (text)
        LocalFree(text);
    return message;
}
} // namespace

TuningPage::TuningPage(Installer& installer) : WizardPage(installer, IDD_TUNING, "Tuning", IDS_TITLE_TUNING) {}

bool TuningPage::OnCreatePage()
{
    SetItemText(IDC_TUNING_PORT, m_strPortText);
    return true;
}

bool TuningPage::IsPortPresent(const std::string& device) const
{
    DWORD error = 0;
    // The :: is needed: inside the class the member of the same name hides the free function.
    const bool present = ::IsPortPresent(device, error);
    if (error)
        m_pInstaller->m_log.Printf("Can't open the reader port %s: error %lu\n", device.c_str(),
                                   static_cast<unsigned long>(error));
    return present;
}

int TuningPage::OnWizardNext()
{
    m_strPortText = ItemText(IDC_TUNING_PORT);
    const std::string device = PortDeviceName(m_strPortText);
    // A text that would make the device a path opens nothing.
    if (!CanNamePort(m_strPortText) || !IsPortPresent(device)) {
        AskRun(DeviceNotFoundText(device), MB_OK, MB_ICONINFORMATION, 0, IDS_DEVICE_NOT_FOUND);
        return kStayOnPage;
    }
    m_pInstaller->m_nComPort = PortNumberOf(m_strPortText);
    return kFollowingPage;
}
