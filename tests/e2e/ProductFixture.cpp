#include "ProductFixture.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"

namespace e2e {

const char* const ProductFiles::kCoreData = "core data 1\r\n";
const char* const ProductFiles::kClientData = "client data 1\r\n";

void WriteProduct(const Distribution& d, const std::string& extraCore, const std::string& extraSettings)
{
    const std::string disks = "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n";
    d.Script("setup.inf", "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Gate\r\n"
                          "ProductName=\"Шлюз\"\r\nSubDirectory=Gate\r\n" +
                              extraSettings +
                              "[Components]\r\ncore.inf=Core,11\r\nclient.inf=Client,0\r\ntools.inf=Tools,0\r\n"
                              "[DefaultInstall]\r\nCopyFiles=Root.Files\r\n[DefaultUninstall]\r\nDelFiles=Root.Files\r\n"
                              "[Root.Files]\r\nreadme.txt\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                              disks + "[SourceDisksFiles]\r\nreadme.txt=1\r\n");
    d.Script("core.inf", "[Settings]\r\nTitle=\"Ядро\"\r\n"
                         "[DefaultInstall]\r\nCopyFiles=Core.Files\r\nAddReg=Core.Reg\r\n"
                         "[DefaultUninstall]\r\nDelFiles=Core.Files\r\nDelReg=Core.Reg\r\n"
                         "[Core.Files]\r\ncore.dat\r\ncore.cfg\r\n" +
                             extraCore +
                             "[Core.Reg]\r\nHKLM,\"Software\\Morvalen\\Gate\",\"Path\",,\"%65600%\"\r\n"
                             "[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                             disks + "[SourceDisksFiles]\r\ncore.dat=1,Core\r\ncore.cfg=1,Core\r\n");
    d.Script("client.inf", "[Settings]\r\nTitle=Client\r\nInstallDefault=1,0,1\r\n"
                           "[DefaultInstall]\r\nCopyFiles=Client.Files\r\n[DefaultUninstall]\r\nDelFiles=Client.Files\r\n"
                           "[Client.Files]\r\nclient.dat\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                               disks + "[SourceDisksFiles]\r\nclient.dat=1,Client\r\n");
    d.Script("tools.inf", "[Settings]\r\nTitle=Tools\r\nInstallDefault=0,0,1\r\n"
                          "[DefaultInstall]\r\nCopyFiles=Tools.Files\r\n[DefaultUninstall]\r\nDelFiles=Tools.Files\r\n"
                          "[Tools.Files]\r\ntool.txt\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                              disks + "[SourceDisksFiles]\r\ntool.txt=1,Tools\r\n");
    d.Bytes("readme.txt", "readme\r\n");
    d.Bytes("Core\\core.dat", ProductFiles::kCoreData);
    d.Bytes("Core\\core.cfg", "[core]\r\n");
    d.Bytes("Client\\client.dat", ProductFiles::kClientData);
    d.Bytes("Tools\\tool.txt", "tool\r\n");
}

std::string Instructions(int setupType, const std::string& components, const std::string& more)
{
    std::string text = "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Install]\r\nSetupType=" + std::to_string(setupType) + "\r\n" + more;
    if (!components.empty())
        text += "[Components]\r\n" + components;
    return text;
}

std::string FileOrMissing(const std::string& path)
{
    auto bytes = ReadFileBytes(path);
    return bytes ? *bytes : "<missing>";
}

std::string RecordValue(const char* name)
{
    auto value = ReadRegistryString(HKEY_LOCAL_MACHINE, kProductKey, name);
    return value ? *value : "<missing>";
}

} // namespace e2e
