#include "config/UpdateCheck.h"

#include "StavixUnits.h"
#include "base/WideFileUtils.h"
#include "config/SysConfigs.h"

namespace {
TConfig *s_upvaneConfig = nullptr;

void InitUpdateCheck()
{
    s_upvaneConfig = new TConfig;
}

void DoneUpdateCheck()
{
    // Released without a flush: every write to Upvane.ini is already on disk.
    delete s_upvaneConfig;
    s_upvaneConfig = nullptr;
}

const char kSystem[] = "System";
}

TConfig *UpvaneConfigPtr()
{
    return s_upvaneConfig;
}

WideString GetUpvaneIniPath()
{
    return WideExtractFilePath(WideParamStr(0)) + u"Upvane.ini";
}

void OpenFallbackConfig()
{
    if (GlobalConfig().FileName.empty())
        GlobalConfig().Init(GetUpvaneIniPath(), WideString());
}

void OpenUpvaneIni()
{
    if (UpvaneConfigPtr()->FileName.empty())
        UpvaneConfigPtr()->Init(GetUpvaneIniPath(), WideString());
}

AnsiString ReadProductID()
{
    return GlobalConfig().ReadString(kSystem, "ProductID", "");
}

void WriteUpvaneProductID(const AnsiString &productId)
{
    if (!UpvaneConfigPtr()->FileName.empty())
        UpvaneConfigPtr()->WriteString(kSystem, "ProductID", productId);
}

void WriteUpvaneEmail(const AnsiString &email)
{
    if (!UpvaneConfigPtr()->FileName.empty())
        UpvaneConfigPtr()->WriteString(kSystem, "Email", email);
}

AnsiString ObtainUserEmail()
{
    return AnsiString();
}

bool RunUpdateCheck(bool forced, const AnsiString &productId, const AnsiString &email)
{
    OpenFallbackConfig();
    if (!forced) {
        // Both are read even when the period alone already says "never".
        const int32_t period = GlobalConfig().ReadInteger(u"System", u"UpdatePeriod", 0);
        const TDateTime last = GlobalConfig().ReadDateTime(u"System", u"LastUpdateTime", 0.0);
        if (period <= 0 || RoundHalfEven(Date() - last) < int64_t(period))
            return false;
    }
    OpenUpvaneIni();
    WriteUpvaneProductID(productId);
    WriteUpvaneEmail(email);

    const WideString folder = WideExtractFilePath(WideParamStr(0));
    const WideString folderWithSlash = WideIncludeTrailingBackslash(folder);
    const WideString exe = u"\"" + folderWithSlash + u"Upvane.exe\"";
    // Only the file name changes: a folder whose name holds "Upvane.exe" must stay the folder
    // it is, or the updater would be sent to a file that does not exist.
    const WideString parameters = u"\"" + folderWithSlash + u"CvConfig.ini\"";
    const HINSTANCE result = WideShellExecute(nullptr, u"open", exe, parameters, folder, SW_SHOWNORMAL);
    return uint32_t(result) > 32;
}

STAVIX_UNIT(UpdateCheck, 500, &InitUpdateCheck, &DoneUpdateCheck);
