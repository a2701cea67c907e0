// The download command: fetches an address into a file of the game folder, a
// string variable or an unpacked zip archive through the download job, or
// opens it in the web browser.
#include <cstdint>
#include <string>

#include "commands/command_registry.h"
#include "commands/command_text.h"
#include "gamedata/basic_data.h"
#include "gamedata/error_report.h"
#include "gamedata/file_helpers.h"
#include "gamedata/text_codec.h"
#include "gamedata/variable_ids.h"
#include "interpreter/game_interpreter.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "presentation/token_conversions.h"
#include "shellstate/game_download.h"

namespace {

// args[1]
constexpr int32_t kStringMode = 1 << 0;
constexpr int32_t kScriptWaits = 1 << 1;
// args[3]
constexpr int32_t kUrlAsUtf8 = 1 << 1;
constexpr int32_t kEncodeQuery = 1 << 2;
constexpr int32_t kPost = 1 << 4;
constexpr int32_t kRequestAsUtf8 = 1 << 5;
constexpr int32_t kEncodeRequest = 1 << 6;
constexpr int32_t kReceivedAsUtf8 = 1 << 8;

constexpr int32_t kBrowserTarget = -4;
constexpr int32_t kCommonSelfCells = 100;

std::string ToGameCodePage(const std::string& utf8) { return ConvertUtf8ToLocale(CurrentLocaleName(), utf8); }

// Everything after the first "?" percent-encoded; an address without a query stays.
std::string EncodeQuery(const std::string& url) {
  const size_t mark = url.find('?');
  if (mark == std::string::npos) return url;
  return url.substr(0, mark + 1) + PercentEncode(std::string_view(url).substr(mark + 1));
}

// A this-common-event cell names the running common event's own cell.
int32_t RebasedTarget(int32_t target, int32_t commonEventId) {
  if (target < VARID_THIS_COMMON_SELF || target >= VARID_THIS_COMMON_SELF + VARID_RESERVE_STRIDE) return target;
  return VARID_COMMON_SELF_BASE + commonEventId * kCommonSelfCells + target % kCommonSelfCells;
}

bool IsWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// The browser takes the address as the script wrote it (UTF-8): the game's
// code page is only the form sent over HTTP.
void OpenInBrowser(const std::string& url) {
  if (!IsWebAddress(url)) {
    ShowErrorOverlay(1,
                     TranslateText("【ダウンロード】「http://」または「https://」から始まるURL以外を開くことはできません。"),
                     url, ErrorLocation());
    return;
  }
  OpenKitUrl(url);
}

// The request text of a POST: expanded, in the game's code page unless the
// script asks for UTF-8, percent-encoded on request.
std::string RequestText(Game_Interpreter& it, int32_t options, bool utf8Game) {
  std::string text = TokensToEscapeText(ExpandCommandText(it, it.StringArg(2), true));
  if (!((options & kRequestAsUtf8) && utf8Game)) text = ToGameCodePage(text);
  if (options & kEncodeRequest) text = PercentEncode(text);
  return text;
}

bool ExecDownload(Game_Interpreter& it) {
  const std::string url = ExpandCommandText(it, it.StringArg(0), true);
  const std::string folder = TokensToEscapeText(ExpandCommandText(it, it.StringArg(1), true));
  const int32_t bits = it.Arg(1);
  const int32_t options = it.ArgCount() >= 4 ? it.Arg(3) : 0;
  const bool utf8Game = GameInfo.IsUtf8() != 0;

  DownloadRequest request;
  request.url = (options & kUrlAsUtf8) && utf8Game ? url : ToGameCodePage(url);
  request.convert = !((options & kReceivedAsUtf8) && utf8Game);
  if (options & kEncodeQuery) request.url = EncodeQuery(request.url);
  if ((options & kPost) && it.StringArgCount() >= 3) {
    request.post = true;
    request.requestText = RequestText(it, options, utf8Game);
  }
  if (it.Arg(2) == kBrowserTarget) {
    OpenInBrowser(options & kEncodeQuery ? EncodeQuery(url) : url);
    return true;
  }
  if (!IsSafeRelativePath(folder, true)) {
    ShowErrorOverlay(1, TranslateText("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                     folder, ErrorLocation());
    return true;
  }
  // A job still running refuses the start; asked first, so that the job's own
  // refusals (an address without a file name) are not reported twice.
  if (DownloadBusy()) {
    ShowErrorOverlay(1, TranslateText("前のインターネット接続が未終了です、以下のURLに接続できませんでした"),
                     FormatReportLine("%s", it.StringArg(0).c_str()), "");
    return true;
  }
  request.folder = folder;
  request.stringMode = (bits & kStringMode) != 0;
  request.targetMode = RebasedTarget(it.Arg(2), it.commonEventId);
  if (bits & kScriptWaits) request.waiter = it.Ref();
  request.mapId = it.mapId;
  request.mapEventId = it.mapEventId;
  request.commonEventId = it.commonEventId;
  StartDownload(request);
  return true;
}

}  // namespace

void RegisterDownloadHandlers() { RegisterCommandHandler(CMD_DOWNLOAD, &ExecDownload); }
