/*
 * Holds the process-wide presenter pointer and offline flag; the pointer is borrowed, so its owner
 * must outlive its use.
 */
#include "packages/adpresenter.h"

namespace eng {

namespace {
AdPresenter* gPresenter = nullptr;
bool gOffline = false;
}  // namespace

AdPresenter* adPresenter() { return gPresenter; }
void setAdPresenter(AdPresenter* presenter) { gPresenter = presenter; }
bool adsOffline() { return gOffline; }
void setAdsOffline(bool offline) { gOffline = offline; }

}  // namespace eng
