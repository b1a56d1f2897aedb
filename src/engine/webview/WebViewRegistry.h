// The web view data of each main controller, by web view id. The table lives beside the main
// controller so that its header stays as it is.

#pragma once

namespace vezu
{
class MainController;

namespace webview
{
/** Drops the web view data of an instance (its servers stop); the main controller's destructor. */
void releaseWebViewData (MainController& mc);
} // namespace webview

} // namespace vezu
