#include "ui/webview/PlatformWebView.h"

namespace vezu
{

std::unique_ptr<PlatformWebView> PlatformWebView::create (const Options&)
{
    return nullptr;
}

} // namespace vezu
