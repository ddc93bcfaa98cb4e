#!/usr/bin/env python3
"""Builds the front-end scenes: the splash, the start loading scene, the main
menu with its garage, level lists, level shop and daily rewards, the older
menu and the test menus.

    python3 tools/content/gen_menus.py            # writes content/<file>.json
    python3 tools/content/gen_menus.py --out DIR  # somewhere else

Object ids are their paths ("Canvas/Garage/Select"), so playtests and the
demo name objects exactly as they stand here. Conventions the playtests rely
on: panels live under "Canvas/"; a level entry of the main menu is
"Canvas/LevelPanel/<Mode>Levels/Level<i>" with children Number, Pin, Lock
(the mode's marker is moved under the highest open entry); a garage button is
"Canvas/Garage/Buses/Bus<i>" with children Icon, Name, Lock, Price; the
daily-reward window is "DailyRewards/Window", kept across loads with its timer.
"""
import argparse
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scenelib import Scene, call, obj_arg  # noqa: E402
import models as M  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CONTENT = os.path.join(ROOT, "content")

# Ad units of the mobile network's public test account: a build replaces them.
BANNER_ID = "ca-app-pub-3940256099942544/6300978111"
REWARDED_ID = "ca-app-pub-3940256099942544/5224354917"
VIDEO_GAME_ID = "1234567"
PROMO_LINK = "https://example.com/busgame/promo"
NEWS_LINK = "https://example.com/busgame/news"

# Modes in stored order (1..5): list object, label, number of levels.
MODES = [
    ("Night", "Night Parking", 10),
    ("Day", "Day Parking", 10),
    ("Career", "Career", 10),
    ("WaterLand", "Water Land", 9),
    ("Street", "Street Parking", 9),
]
BUS_PRICES = [0, 2000, 5000, 8000, 12000]
BUS_NAMES = ["School Bus", "City Bus", "Coach", "Double Decker", "Tour Bus"]
# Level shop prices; the first level of each set is free, so it is "bought" by the first press.
CAREER_PRICES = [0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 5000]
PARKING_PRICES = [0, 400, 800, 1200, 1600, 2000, 2400, 2800, 3200, 4000]
DAILY_REWARDS = [100, 200, 300, 500, 800, 1000, 2000]

# Build positions the scenes load by number (see src/progress/SceneList.h).
POS_START_LOADING = 1
POS_OLD_MENU = 10
POS_TEST_MENUS = 11

MENU = "MenuController:MainMenuController"
SHOP = "LevelShop:LevelSelect"
ADS = "AdsManager:AdsScript"


class Builder:
    """A Scene whose object ids are their paths."""

    def __init__(self, name):
        self.s = Scene(name)

    def node(self, path, tag=None, pos=None, rot=None, scale=None, shown=True):
        parent, _, name = path.rpartition("/")
        if parent and not self.s.has(parent):
            self.node(parent)
        self.s.obj(path, name=name, parent=parent or None, tag=tag, pos=pos, rot=rot, scale=scale, shown=shown)
        return path

    def comp(self, obj, type_, /, enabled=True, **fields):
        return self.s.comp(obj, type_, enabled=enabled, **fields)

    def ui(self, path, text=None, shown=True, size=(160, 60), at=(0, 0), font=28):
        self.node(path, shown=shown, pos=[at[0], at[1], 0])
        self.comp(path, "UiRect", anchoredPosition=list(at), size=list(size))
        if text is not None:
            self.comp(path, "UiText", text=text, fontSize=font)
        return path

    def image(self, path, sprite, shown=True, size=(100, 100), at=(0, 0), **fields):
        self.ui(path, shown=shown, size=size, at=at)
        self.comp(path, "UiImage", sprite=sprite, **fields)
        return path

    def panel(self, path, title=None, shown=False, size=(1200, 800), at=(0, 0), sprite="ui/panel"):
        self.image(path, sprite, shown=shown, size=size, at=at)
        if title is not None:
            self.ui(path + "/Title", text=title, at=(0, size[1] / 2 - 60), size=(800, 80), font=44)
        return path

    def button(self, path, label, clicks, shown=True, at=(0, 0), size=(280, 100), sound=True,
               interactable=True, sprite="ui/button"):
        self.ui(path, shown=shown, at=at, size=size)
        self.comp(path, "UiImage", sprite=sprite)
        fields = {"onClick": clicks}
        if not interactable:
            fields["interactable"] = False
        self.comp(path, "UiButton", **fields)
        if sound:
            self.comp(path, "Button_Sound")
        if label is not None:
            self.ui(path + "/Label", text=label, size=size, font=26)
        return path

    def write(self, path):
        self.s.materials = M.check_models(self.s)
        self.s.write(path)


def show(path):
    return call(MENU, "EnableGameObject", obj_arg(path))


def hide(path):
    return call(MENU, "DisableGameObject", obj_arg(path))


def canvas(b, path="Canvas", order=0, shown=True):
    b.ui(path, shown=shown, size=(1920, 1080))
    b.comp(path, "Canvas", sortOrder=order)
    return path


def click_sound(b):
    """The shared click every Button_Sound plays."""
    b.node("Button_Sound")
    b.comp("Button_Sound", "AudioSource", clip="sfx/click", volume=0.8)


def ads_manager(b):
    b.node("AdsManager")
    b.comp("AdsManager", "AdsScript", BannerAD_ID=BANNER_ID, BannerAD_ID2=BANNER_ID, RewardedAds_ID=REWARDED_ID)


def loading_bar(b, path, next_scene, label):
    """A hidden counting bar that loads the scene at `next_scene` once it is full (shown to start)."""
    b.panel(path, label, shown=False, size=(1000, 300))
    b.ui(path + "/Bar", size=(800, 40), at=(0, -20))
    b.comp(path + "/Bar", "UiSlider", minValue=0, maxValue=1, value=0)
    b.ui(path + "/Percent", text="0%", at=(0, -90))
    b.comp(path + "/Percent", "LoadingProgress", PeakValue=100, FunWait=0.2, LoadingLine=path + "/Bar:UiSlider",
           nextScene=next_scene)
    return path


# ---------------------------------------------------------------- splash and start loading

def build_splash(out):
    b = Builder("Splash")
    # Once per run, before anything is drawn: the screen scale and the sound setting.
    b.node("ResolutionScaler")
    b.comp("ResolutionScaler", "ResolutionScaler", resolutionScale=0.75)
    b.node("AudioSettings")
    b.comp("AudioSettings", "SoundManager")
    b.node("AdsInit")
    b.comp("AdsInit", "Adsintialization", gameId=VIDEO_GAME_ID, testMode=True)
    canvas(b)
    b.image("Canvas/Background", "splash/background", size=(1920, 1080))
    b.image("Canvas/Logo", "splash/logo", size=(600, 300), at=(0, 150))
    b.ui("Canvas/Title", text="Park the Bus", size=(1000, 120), at=(0, -60), font=72)
    b.comp("Canvas/Title", "GradientText", GradientType=0, Offset=0, StartColor=[255, 236, 64, 255],
           EndColor=[255, 128, 0, 255])
    b.ui("Canvas/Prompt", text="Loading...", size=(800, 80), at=(0, -320), font=36)
    b.comp("Canvas/Prompt", "UiGroup", alpha=1)
    b.comp("Canvas/Prompt", "flasher", speed=1.5)
    b.node("Splash")
    b.comp("Splash", "SplashScript", TimeToLoadScene=1.0, m_Text="Canvas/Prompt:UiText")
    b.write(out)


def build_start_loading(out):
    b = Builder("Main Menu")
    canvas(b)
    b.image("Canvas/Background", "splash/background", size=(1920, 1080))
    b.ui("Canvas/Text", text="Loading...", size=(600, 80), at=(0, -300), font=36)
    b.node("StartLoading")
    b.comp("StartLoading", "Start_Loading")
    b.write(out)


# ---------------------------------------------------------------- main menu

def daily_rewards(b):
    """The daily-reward timer and its window, one object kept for the whole run."""
    root = b.node("DailyRewards")
    w = canvas(b, root + "/Window", order=5)
    b.image(w + "/Backdrop", "ui/dim", size=(1920, 1080), color=[0, 0, 0, 0.6])
    b.panel(w + "/Frame", "Daily Rewards", shown=True, size=(1300, 900))
    b.ui(w + "/Scroll", size=(1200, 560), at=(0, 20))
    b.ui(w + "/Scroll/Cards", size=(1200, 560))
    b.comp(w + "/Scroll", "UiScrollView", content=w + "/Scroll/Cards:UiRect", horizontal=False, vertical=True)
    b.ui(w + "/TimeDue", text="", size=(800, 60), at=(0, -300), font=32)
    b.button(w + "/Claim", "Claim", [], at=(0, -380), sound=False)
    b.button(w + "/Close", "Close", [], at=(0, -380), sound=False)
    b.button(w + "/CloseWindow", "X", [], at=(590, 390), size=(100, 100), sound=False)
    pop = b.panel(w + "/RewardPopup", "Reward", shown=False, size=(800, 500))
    b.image(pop + "/Icon", "rewards/coins", size=(200, 200), at=(0, 40))
    b.ui(pop + "/Text", text="", size=(700, 80), at=(0, -100), font=36)
    b.button(pop + "/Ok", "OK", [], at=(0, -190), sound=False)
    dbg = b.panel(w + "/Debug", "Debug", shown=False, size=(400, 500), at=(760, 0))
    b.button(dbg + "/AdvanceDay", "+1 day", [], at=(0, 120), sound=False)
    b.button(dbg + "/AdvanceHour", "+1 hour", [], at=(0, 20), sound=False)
    b.button(dbg + "/Reset", "Reset", [], at=(0, -80), sound=False)
    b.button(dbg + "/Reload", "Reload", [], at=(0, -180), sound=False)
    card = b.ui(w + "/CardTemplate", shown=False, size=(160, 220))
    b.image(card + "/Background", "rewards/card", size=(160, 220), color=[0.55, 0.55, 0.6, 1])
    b.image(card + "/Icon", "rewards/coins", size=(100, 100), at=(0, 10))
    b.ui(card + "/Day", text="Day", size=(160, 40), at=(0, 85), font=24)
    b.ui(card + "/Reward", text="0", size=(160, 40), at=(0, -80), font=24)
    b.comp(card, "DailyRewardUI", showRewardName=False, textDay=card + "/Day:UiText",
           textReward=card + "/Reward:UiText", imageRewardBackground=card + "/Background:UiImage",
           imageReward=card + "/Icon:UiImage", colorClaim=[1.0, 0.78, 0.1, 1])
    b.comp(root, "DailyRewards", isSingleton=True, errorMessage="The clock could not be read",
           keepOpen=False,
           rewards=[{"unit": "Coins", "reward": r, "sprite": f"rewards/coins{k + 1}"}
                    for k, r in enumerate(DAILY_REWARDS)])
    b.comp(root, "DailyRewardsInterface", canvas=w + ":Canvas", dailyRewardPrefab=card, isDebug=False,
           panelDebug=dbg, buttonAdvanceDay=dbg + "/AdvanceDay:UiButton",
           buttonAdvanceHour=dbg + "/AdvanceHour:UiButton", buttonReset=dbg + "/Reset:UiButton",
           buttonReloadScene=dbg + "/Reload:UiButton", panelReward=pop, textReward=pop + "/Text:UiText",
           buttonCloseReward=pop + "/Ok:UiButton", imageReward=pop + "/Icon:UiImage",
           buttonClaim=w + "/Claim:UiButton", buttonClose=w + "/Close:UiButton",
           buttonCloseWindow=w + "/CloseWindow:UiButton", textTimeDue=w + "/TimeDue:UiText",
           dailyRewardsGroup=w + "/Scroll/Cards", scrollRect=w + "/Scroll:UiScrollView")


def menu_environment(b):
    env = b.node("Environment", shown=False)
    b.node(env + "/Ground", scale=[60, 1, 60])
    b.comp(env + "/Ground", "MeshRenderer", material="menu/garage_floor")
    b.node(env + "/Sky", pos=[0, 40, 0], scale=[200, 1, 200])
    b.comp(env + "/Sky", "MeshRenderer", material="menu/clouds")
    b.comp(env + "/Sky", "Scrolling_Texture", ScrollX=0.01, ScrollY=0.0)
    b.node(env + "/Garage/Lamp", pos=[0, 8, 0])
    b.comp(env + "/Garage/Lamp", "Light", color=[1, 0.95, 0.85], intensity=1.2)
    b.node(env + "/Garage/Turntable", pos=[0, 0, 0])
    cars = []
    for i in range(len(BUS_PRICES)):
        c = b.node(f"{env}/Garage/Turntable/Bus{i}", shown=False)
        b.comp(c, "MeshRenderer", material=f"bus/garage{i}")
        cars.append(c)
    return env, cars


def main_screen(b):
    p = b.ui("Canvas/MainScreen", size=(1920, 1080))
    b.ui(p + "/Background", size=(1920, 1080))
    b.comp(p + "/Background", "UiImage", sprite="menu/background", material="menu/parallax")
    b.comp(p + "/Background", "Parallax", speed=0.02, start=0)
    b.ui(p + "/Title", text="Park the Bus", size=(1000, 120), at=(0, 380), font=72)
    b.comp(p + "/Title", "GradientText", GradientType=0, Offset=0, StartColor=[255, 236, 64, 255],
           EndColor=[255, 128, 0, 255])
    b.button(p + "/Play", "Play", [hide(p), show("Canvas/Garage"), call(MENU, "StartCameraMove")],
             at=(0, 60), size=(360, 110))
    open_shop = [call(MENU, "OnShopPanelclick"), call(ADS, "LoadRewardedAd")]
    b.button(p + "/Shop", "Shop", open_shop, at=(-400, -120))
    b.button(p + "/FreeCoins", "Free Coins", open_shop, at=(400, -120))
    b.comp(p + "/FreeCoins", "UiGroup", alpha=1)
    b.comp(p + "/FreeCoins", "flasher", speed=1.0)
    b.button(p + "/Sound", None, [call(p + "/Sound:SoundOnOffUi", "SoundOnOffSprite")], at=(-820, 480),
             size=(90, 90), sprite="ui/sound_on")
    b.comp(p + "/Sound", "SoundOnOffUi", SoundOnSprite="ui/sound_on", SoundOffSprite="ui/sound_off",
           SoundButton=p + "/Sound")
    b.button(p + "/RateUs", "Rate Us", [show("Canvas/RateUsPanel")], at=(-600, -320))
    b.button(p + "/MoreGames", "More Games", [call(MENU, "MoreGames")], at=(-300, -320))
    b.button(p + "/Privacy", "Privacy", [call(MENU, "ClickPrivacy")], at=(0, -320))
    b.button(p + "/Controls", "Controls", [call(MENU, "MainContrller")], at=(300, -320))
    b.button(p + "/Extras", "Extras", [show("Canvas/Extras")], at=(600, -320))
    b.button(p + "/Exit", "Exit", [show("Canvas/QuitPanel")], at=(820, -460), size=(200, 100))
    # An in-house promotion slot; this build keeps it off the screen.
    b.image(p + "/Promo", "promo/banner", size=(400, 120), at=(0, -460))
    b.comp(p + "/Promo", "ChangeAds", AdImg=["promo/banner"], Url=[PROMO_LINK], currentUrl=PROMO_LINK)
    return p


def garage(b):
    g = b.panel("Canvas/Garage", "Garage", size=(1920, 1080), sprite="ui/garage")
    btns, specs = [], []
    for i, price in enumerate(BUS_PRICES):
        bb = b.button(f"{g}/Buses/Bus{i}", None, [call(MENU, "ActiveVehicle", i)], at=(-600 + 300 * i, -300),
                      size=(240, 160))
        b.image(bb + "/Icon", f"garage/bus{i}", size=(200, 100), at=(0, 20))
        b.ui(bb + "/Name", text=BUS_NAMES[i], size=(240, 40), at=(0, -60), font=22)
        b.image(bb + "/Lock", "ui/lock", size=(60, 60), at=(80, 50))
        b.ui(bb + "/Price", text="Free" if price == 0 else str(price), size=(240, 40), at=(0, -100), font=22)
        btns.append(bb)
        sp = b.ui(f"{g}/Specs/Bus{i}", shown=False, size=(500, 300), at=(600, 100))
        b.comp(sp, "UiImage", sprite="garage/specs")
        for k, (stat, value) in enumerate((("Speed", 0.45 + 0.1 * i), ("Handling", 0.8 - 0.08 * i),
                                          ("Seats", 0.4 + 0.12 * i))):
            b.ui(f"{sp}/{stat}Caption", text=stat, size=(150, 44), at=(-160, 80 - 80 * k), font=28)
            s = b.ui(f"{sp}/{stat}", size=(290, 30), at=(75, 80 - 80 * k))
            b.comp(s, "UiSlider", minValue=0, maxValue=1, value=round(min(value, 1.0), 2))
            b.comp(s, "Fill_Specs_Slider")
        specs.append(sp)
    b.image(g + "/Highlighter", "garage/highlight", size=(260, 180))
    b.button(g + "/Select", "Select", [call(MENU, "SelectClick")], at=(600, -120))
    b.button(g + "/Back", "Back", [call(MENU, "CarPanelBackButton"), hide(g), call(MENU, "StopCameraMove")],
             at=(-820, 480), size=(200, 100))
    bp = b.panel("Canvas/BusPurchase", "Buy this bus with coins?", size=(900, 500))
    b.comp(bp, "UI_SlideIn", slideType=0, smooth=0.25, delayTime=0.1)
    b.button(bp + "/Buy", "Buy", [call(MENU, "BuyBuswithCoins")], at=(-200, -120))
    b.button(bp + "/Cancel", "Cancel", [hide(bp)], at=(200, -120))
    return g, btns, specs


def mode_selection(b):
    m = b.panel("Canvas/ModeSelection", "Choose a mode", size=(1920, 1080), sprite="ui/modes")
    b.comp(m, "UI_SlideIn", slideType=3, smooth=0.3, delayTime=0)
    for n, (key, label, _count) in enumerate(MODES, start=1):
        lst = f"Canvas/LevelPanel/{key}Levels"
        b.button(f"{m}/{key}", label, [call(MENU, "Mode", n), hide(m), show("Canvas/LevelPanel"), show(lst)],
                 at=(-700 + 350 * (n - 1), 60), size=(300, 300))
    b.button(m + "/LevelShop", "Level Shop",
             [hide(m), show("Canvas/LevelScreens"), call(SHOP, "UpdateCoinstext")], at=(0, -300))
    b.button(m + "/Back", "Back", [hide(m), show("Canvas/MainScreen")], at=(-820, 480), size=(200, 100))
    return m


def level_lists(b):
    lp = b.panel("Canvas/LevelPanel", "Select a level", size=(1920, 1080), sprite="ui/levels")
    lists, markers = {}, {}
    for key, label, count in MODES:
        lst = b.ui(f"{lp}/{key}Levels", shown=False, size=(1600, 700))
        b.ui(lst + "/Title", text=label, size=(800, 60), at=(0, 320), font=36)
        entries = []
        for i in range(count):
            at = (-600 + 300 * (i % 5), 120 - 260 * (i // 5))
            e = b.button(f"{lst}/Level{i}", None, [call(MENU, "OnLevelClick", i)], at=at, size=(200, 200))
            # The pin top left, the lock top right: neither covers the number.
            b.ui(e + "/Number", text=str(i + 1), size=(200, 80), at=(0, -30), font=56)
            b.image(e + "/Pin", "levels/pin_locked", size=(64, 64), at=(-55, 55))
            b.image(e + "/Lock", "ui/lock", size=(60, 60), at=(58, 58))
            entries.append(e)
        markers[key] = b.image(lst + "/Marker", "levels/marker", size=(120, 120), at=(0, 0))
        lists[key] = entries
    back = [hide(f"{lp}/{key}Levels") for key, _, _ in MODES] + [hide(lp), show("Canvas/ModeSelection")]
    b.button(lp + "/Back", "Back", back, at=(-820, 480), size=(200, 100))
    return lp, lists, markers


def level_screens(b):
    """The level shop: career and parking levels bought with coins, and the campaign list."""
    ls = b.panel("Canvas/LevelScreens", "Level Shop", size=(1920, 1080), sprite="ui/levels")
    b.ui(ls + "/NightMode", size=(200, 60), at=(-700, 380))
    b.comp(ls + "/NightMode", "UiToggle", isOn=False, onChange=[call(SHOP, "SetNightMode")])
    b.ui(ls + "/NightMode/Label", text="Night", size=(200, 60), at=(60, 0), font=24)
    strip = b.ui(ls + "/Strip", size=(1600, 700), at=(0, 0))
    pages = b.ui(strip + "/Pages", size=(1600, 700))
    b.comp(strip, "UiScrollView", content=pages + ":UiRect", horizontal=True, vertical=False)
    locks, plocks = [], []
    for page, op, prices, out in (("Career", "SelectLevel", CAREER_PRICES, locks),
                                  ("Parking", "SelectLevelparking", PARKING_PRICES, plocks)):
        pg = b.ui(f"{pages}/{page}", size=(1600, 700))
        b.ui(pg + "/Title", text=f"{page} levels", size=(800, 60), at=(0, 300), font=36)
        for i, price in enumerate(prices):
            at = (-600 + 300 * (i % 5), 100 - 260 * (i // 5))
            e = b.button(f"{pg}/Level{i}", None, [call(SHOP, op, i)], at=at, size=(200, 200))
            b.ui(e + "/Number", text=str(i + 1), size=(200, 70), at=(0, -5), font=52)
            b.image(e + "/Lock", "ui/lock", size=(56, 56), at=(62, 62))
            b.ui(e + "/Price", text="Free" if price == 0 else str(price), size=(200, 40), at=(0, -70), font=22)
            out.append(e + "/Lock")
    # The campaign runs the career levels, then the parking levels; its
    # buttons past the first open only by their stored flags.
    cp = b.ui(f"{pages}/Campaign", size=(1600, 700))
    b.ui(cp + "/Title", text="Campaign", size=(800, 60), at=(0, 300), font=36)
    handler = {}
    for n in range(1, 21):
        clicks = [call(SHOP, "SelectLevel", n - 1)] if n <= 10 else [call(SHOP, "SelectLevelparking", n - 11)]
        at = (-675 + 150 * ((n - 1) % 10), 120 - 220 * ((n - 1) // 10))
        e = b.button(f"{cp}/Level{n}", None, clicks, at=at, size=(130, 130), interactable=(n == 1))
        if n >= 2:
            b.image(e + "/Lock", "ui/lock", size=(40, 40), at=(40, 40))
            handler[f"level{n}"] = e + ":UiButton"
        b.ui(e + "/Number", text=str(n), size=(130, 60), at=(0, -12), font=36)
    b.comp(cp, "LevelHandlerLock", **handler)
    for k in range(3):
        # 100 × 100 is the sprites' own size, which the strip gives them when it marks the page.
        b.image(f"{ls}/PageIcons/Page{k}", "ui/page_off", size=(100, 100), at=(-110 + 110 * k, -400))
    b.button(ls + "/Prev", "<", [], at=(-880, 0), size=(110, 180))
    b.button(ls + "/Next", ">", [], at=(880, 0), size=(110, 180))
    b.comp(strip, "LevelsScrollSnapRect", startingPage=0, fastSwipeThresholdTime=0.3, fastSwipeThresholdDistance=100,
           decelerationRate=10, prevButton=ls + "/Prev", nextButton=ls + "/Next", unselectedPage="ui/page_off",
           selectedPage="ui/page_on", pageSelectionIcons=ls + "/PageIcons")
    b.button(ls + "/GetCoins", "Get Coins", [call(MENU, "OnShopPanelclick"), call(ADS, "LoadRewardedAd")],
             at=(600, -440))
    b.button(ls + "/Home", "Home", [call(MENU, "LevelPanelBackButton")], at=(-820, 480), size=(200, 100))
    return ls, strip, locks, plocks


def shop(b):
    sp = b.panel("Canvas/Shop", "Get Coins", size=(1100, 800))
    b.comp(sp, "UI_SlideIn", slideType=1, smooth=0.25, delayTime=0)
    b.ui(sp + "/Offer", text="Watch a video for", size=(600, 60), at=(0, 180))
    b.ui(sp + "/VideoReward", text="1000", size=(300, 80), at=(0, 100), font=56)
    b.comp(sp + "/VideoReward", "AudioSource", clip="sfx/count")
    b.comp(sp + "/VideoReward", "TextCount", count=True)
    b.button(sp + "/WatchVideo", "Watch Video", [call(SHOP, "AdVidShow")], at=(-220, -80), size=(360, 100))
    b.button(sp + "/WatchAd", "Watch Ad", [call(ADS, "ShowRewardedVideo")], at=(220, -80), size=(360, 100))
    b.button(sp + "/Close", "Close",
             [call(MENU, "OnShopPanelBackclick"), call(MENU, "UpdateCoinsText"), call(SHOP, "UpdateCoinstext")],
             at=(0, -300))
    anim = b.ui("Canvas/CoinsGained", text="+1000", shown=False, size=(300, 80), at=(0, 260), font=48)
    b.comp(anim, "Animator", states=[{"name": "CoinsRise", "length": 1.0}], defaultState="CoinsRise")
    vna = b.panel("Canvas/VideoNotAvailable", "No video available", size=(800, 400))
    b.button(vna + "/Ok", "OK", [call(SHOP, "enablefalseVideoNotAvailableAfter")], at=(0, -100))
    return sp, anim, vna


def extras(b):
    ex = b.panel("Canvas/Extras", "Extras", size=(1200, 900))
    b.button(ex + "/OlderMenu", "Classic Menu", [show(ex + "/OlderMenuLoading")], at=(0, 265), size=(420, 100))
    b.button(ex + "/TestScene", "TEST SCENE", [show(ex + "/TestSceneLoading")], at=(0, 150), size=(420, 100))
    b.button(ex + "/News", "News", [call(MENU, "OpenUrl", NEWS_LINK)], at=(0, 35), size=(420, 100))
    b.button(ex + "/OurGames", "Our Other Games", [show(ex + "/Promo")], at=(0, -80), size=(420, 100))
    b.button(ex + "/QuitDemo", "Quit Demo", [call(ex + "/QuitDemo:closedemo", "CloseDemo")], at=(0, -195),
             size=(420, 100))
    b.comp(ex + "/QuitDemo", "closedemo")
    b.button(ex + "/Back", "Back", [hide(ex)], at=(0, -320))
    loading_bar(b, ex + "/OlderMenuLoading", POS_OLD_MENU, "Loading the classic menu")
    loading_bar(b, ex + "/TestSceneLoading", POS_TEST_MENUS, "Loading the TEST SCENE")
    promo = b.panel(ex + "/Promo", "More from us", size=(900, 600))
    b.comp(promo, "CustomInter")
    b.image(promo + "/Picture", "promo/card", size=(600, 300), at=(0, 40))
    b.button(promo + "/Open", "Open", [call(promo + ":CustomInter", "OpenURL", PROMO_LINK)], at=(-200, -220))
    b.button(promo + "/Close", "Close", [call(promo + ":CustomInter", "CloseAd", obj_arg(promo))], at=(200, -220))
    return ex


def build_main_menu(out):
    b = Builder("MainMenu")
    # The ad manager comes first: everything created after it may call it.
    ads_manager(b)
    b.node("AudioSettings")
    b.comp("AudioSettings", "SoundManager")
    click_sound(b)
    b.node("Music")
    b.comp("Music", "AudioSource", clip="music/menu", loop=True, playOnShow=True, volume=0.7)
    daily_rewards(b)
    env, cars = menu_environment(b)
    dress_garage(b, env, cars)
    b.node("MenuCamera", tag="MainCamera", pos=[0, 4, -12], rot=[10, 0, 0])
    b.comp("MenuCamera", "Camera", fieldOfView=60)
    b.comp("MenuCamera", "CameraMove2", cameraRotateSpeed=5, vehicleRoot=env + "/Garage/Turntable")
    b.node("MenuController")
    b.node("LevelShop")
    b.node("QuitPrompt")

    canvas(b)
    ms = main_screen(b)
    g, btns, specs = garage(b)
    ml = mode_selection(b)
    lp, lists, markers = level_lists(b)
    ls, strip, locks, plocks = level_screens(b)
    sp, anim, vna = shop(b)
    # One coin counter over every page: the menu, the level shop and the
    # coin rewards all refresh this text.
    b.image("Canvas/CoinBar", "ui/coin_bar", size=(320, 80), at=(780, 480))
    b.ui("Canvas/CoinBar/Coins", text="0", size=(200, 60), at=(40, 0))
    rate = b.panel("Canvas/RateUsPanel", "Enjoying the game? Rate us!", size=(1000, 500))
    b.comp(rate, "UI_SlideIn", slideType=0, smooth=0.25, delayTime=0.3)
    b.button(rate + "/Rate", "Rate", [call(MENU, "RateUs"), hide(rate)], at=(-200, -120))
    b.button(rate + "/Later", "Later", [hide(rate)], at=(200, -120))
    extras(b)
    q = b.panel("Canvas/QuitPanel", "Quit the game?", size=(800, 400))
    b.button(q + "/Yes", "Yes", [call("QuitPrompt:QuitScript", "YesClick")], at=(-180, -100))
    b.button(q + "/No", "No", [call("QuitPrompt:QuitScript", "NoClick")], at=(180, -100))
    loading = b.panel("Canvas/Loading", "Loading...", size=(1920, 1080), sprite="ui/loading")
    # The cover over the menu's first start; the menu's set-up shows it, which creates its component.
    cover = b.panel("Canvas/StartCover", "Loading...", size=(1920, 1080), sprite="ui/loading")
    b.comp(cover, "Main_MenuStart_Loading")

    b.comp("QuitPrompt", "QuitScript", quit=q)
    b.comp("LevelShop", "LevelSelect", zoneId="rewardedVideo", Locks=locks, LocksParking=plocks,
           TotalCoins="Canvas/CoinBar/Coins:UiText", levelValues=CAREER_PRICES, LevelValueParking=PARKING_PRICES,
           Shop=sp, VideoNotAvailablePenal=vna, GetCoinsAnim=anim, LevelSelectMenu=ls, LevelSelectMenu2=strip,
           nightMode=ls + "/NightMode:UiToggle")
    fields = dict(
        AllEnvironemnt=env, LevelPanel=lp, LevelPanelRadar=ls, RateUsStartPenal=rate, MainScreenPanel=ms,
        ModeSelection=ml, CarSelectionPanel=g, Cars=cars, ShopPanel=sp, HandlingImage=specs,
        NightParkingLevels=lists["Night"], DayParkingLevels=lists["Day"], CarrerLevels=lists["Career"],
        WaterLandParking=lists["WaterLand"], StreetParking=lists["Street"],
        HighestLevelNightP=markers["Night"], HighestLevelDayP=markers["Day"],
        HighestLevelCareer=markers["Career"], HighestLevelWaterLand=markers["WaterLand"],
        HighestLevelStreets=markers["Street"], LockedLevelPin="levels/pin_locked",
        UnlockedLevelPin="levels/pin_open",
        TotalCoins=["Canvas/CoinBar/Coins:UiText"], LoadingPanel=loading,
        _moveCameraObj="MenuCamera:CameraMove2", VehicleBtns=btns, BusPrices=BUS_PRICES,
        BusPurchaseWithCoins="Canvas/BusPurchase", StartMainLoading=cover,
        GarageSelectedVehicleBtnHilighter=g + "/Highlighter")
    b.comp("MenuController", "MainMenuController", **fields)
    b.write(out)


# ---------------------------------------------------------------- older menu

def build_old_menu(out):
    b = Builder("OldMenu")
    click_sound(b)
    b.node("MenuCamera", tag="MainCamera", pos=[0, 3, -10], rot=[8, 0, 0])
    b.comp("MenuCamera", "Camera", fieldOfView=60)
    cars = []
    for i in range(3):
        c = b.node(f"Showroom/Car{i + 1}", shown=(i == 0))
        b.comp(c, "MeshRenderer", material=f"bus/classic{i + 1}")
        cars.append(c)
    dress_showroom(b, "Showroom", cars)
    b.node("MenuUi")
    b.node("QuitPrompt")
    ui = "MenuUi:MainUiController"

    def act(op, *args):
        return call(ui, op, *args)

    canvas(b)
    ms = b.ui("Canvas/MainScreen", size=(1920, 1080))
    b.ui(ms + "/Title", text="Classic Menu", size=(900, 100), at=(0, 380), font=64)
    b.button(ms + "/Play", "Play", [act("DisableGameObject", obj_arg(ms)),
                                    act("EnableGameObject", obj_arg("Canvas/CarSelection"))], at=(0, 100),
             size=(360, 110))
    b.button(ms + "/Shop", "Shop", [act("OnShopPanelclick")], at=(-300, -100))
    b.button(ms + "/FreeCoins", "Free Coins", [act("ShowVideoAd")], at=(300, -100))
    b.button(ms + "/RateUs", "Rate Us", [act("RateUs")], at=(-450, -300))
    b.button(ms + "/MoreGames", "More Games", [act("MoreGames")], at=(-150, -300))
    b.button(ms + "/Privacy", "Privacy", [act("ClickPrivacy")], at=(150, -300))
    b.button(ms + "/Controls", "Controls", [act("MainContrller")], at=(450, -300))
    b.button(ms + "/Camera", "Camera", [act("NextCameraPosition")], at=(820, 300), size=(200, 100))
    b.button(ms + "/MainMenu", "Main Menu", [act("EnableGameObject", obj_arg("Canvas/BackLoading"))],
             at=(-820, 480), size=(240, 100))
    b.button(ms + "/Quit", "Quit", [act("QuitGame")], at=(820, 480), size=(200, 100))

    cs = b.panel("Canvas/CarSelection", "Choose your bus", size=(1920, 1080), sprite="ui/garage")
    b.button(cs + "/Next", ">", [act("NextClick")], at=(700, 0), size=(120, 160))
    b.button(cs + "/Prev", "<", [act("BackClick")], at=(-700, 0), size=(120, 160))
    b.button(cs + "/Select", "Select", [act("SelectClick")], at=(0, -380))
    b.button(cs + "/Buy2", "Buy for 5000", [act("UnlockCar")], at=(0, -260), size=(360, 100))
    b.button(cs + "/Buy3", "Buy for 8500", [act("UnlockCar")], at=(0, -260), size=(360, 100))
    b.image(cs + "/Lock2", "ui/lock", size=(120, 120), at=(0, 100))
    b.image(cs + "/Lock3", "ui/lock", size=(120, 120), at=(0, 100))
    handling = []
    for i in range(3):
        h = b.image(f"{cs}/Handling{i + 1}", f"garage/classic_specs{i + 1}", shown=(i == 0), size=(400, 250),
                    at=(600, 250))
        handling.append(h)
    b.button(cs + "/Back", "Back", [act("CarPanelBackButton"), act("DisableGameObject", obj_arg(cs))],
             at=(-820, 480), size=(200, 100))

    mode = b.panel("Canvas/ModeSelection", "How do you want to play?", size=(1920, 1080), sprite="ui/modes")
    b.button(mode + "/FreeDrive", "Free Drive", [act("OnFreeMoodClick")], at=(-500, 0), size=(360, 300))
    b.button(mode + "/CheckPoints", "Checkpoints", [act("OnCheckPointClick")], at=(0, 0), size=(360, 300))
    b.button(mode + "/Radar", "Radar", [act("OnRadarPointClick")], at=(500, 0), size=(360, 300))
    b.button(mode + "/Back", "Back", [act("DisableGameObject", obj_arg(mode)), act("EnableGameObject", obj_arg(ms))],
             at=(-820, 480), size=(200, 100))

    panels = {}
    for name, title in (("LevelPanel", "Checkpoint levels"), ("LevelPanelRadar", "Radar levels")):
        p = b.panel(f"Canvas/{name}", title, size=(1920, 1080), sprite="ui/levels")
        for i in range(10):
            b.button(f"{p}/Level{i + 1}", str(i + 1), [act("OnLevelClick", i)],
                     at=(-600 + 300 * (i % 5), 120 - 260 * (i // 5)), size=(200, 200))
        b.button(p + "/Back", "Back", [act("LevelPanelBackButton")], at=(-820, 480), size=(200, 100))
        panels[name] = p

    shop_p = b.panel("Canvas/Shop", "Shop", size=(1000, 700))
    b.ui(shop_p + "/Text", text="Coins come from finished levels.", size=(800, 80))
    b.button(shop_p + "/Close", "Close", [act("OnShopPanelBackclick")], at=(0, -250))
    wv = b.panel("Canvas/WatchVideoForCoins", "Not enough coins", size=(900, 500))
    b.ui(wv + "/Text", text="Finish levels to earn more coins.", size=(800, 80))
    b.button(wv + "/Ok", "OK", [act("DisableGameObject", obj_arg(wv))], at=(0, -150))
    loading = b.ui("Canvas/Loading", shown=False, size=(1920, 1080))
    b.comp(loading, "UiImage", sprite="ui/loading_fill", fillAmount=0)
    b.ui(loading + "/Text", text="Loading...", size=(600, 80), at=(0, -300))
    loading_bar(b, "Canvas/BackLoading", POS_START_LOADING, "Back to the main menu")
    q = b.panel("Canvas/QuitPanel", "Quit the game?", size=(800, 400))
    b.button(q + "/Yes", "Yes", [call("QuitPrompt:QuitScript", "YesClick")], at=(-180, -100))
    b.button(q + "/No", "No", [call("QuitPrompt:QuitScript", "NoClick")], at=(180, -100))

    b.comp("QuitPrompt", "QuitScript", quit=q)
    b.comp("MenuUi", "MainUiController", LevelPanel=panels["LevelPanel"], LevelPanelRadar=panels["LevelPanelRadar"],
           MainScreenPanel=ms, ModeSelection=mode, CarSelectionPanel=cs, Cars=cars, ShopPanel=shop_p,
           HandlingImage=handling, LoadingPanel=loading, PurchaseCar2Button=cs + "/Buy2", LockCar2=cs + "/Lock2",
           PurchaseCar3Button=cs + "/Buy3", LockCar3=cs + "/Lock3", WatchVideoToGetCoinsPenal=wv)
    b.write(out)


# ---------------------------------------------------------------- test menus

def build_test_menus(out):
    b = Builder("TestMenus")
    # Marks the scene for what it is: a developer's test bench, not a player's menu.
    canvas(b, "TEST SCENE", order=9)
    b.ui("TEST SCENE/Label", text="TEST SCENE - developer tools", size=(900, 60), at=(0, 500), font=30)
    ads_manager(b)
    b.node("AdsInit")
    b.comp("AdsInit", "Adsintialization", gameId=VIDEO_GAME_ID, testMode=True)
    b.node("FPS")
    b.comp("FPS", "FPSDisplay")
    click_sound(b)
    b.node("MenuCamera", tag="MainCamera", pos=[0, 3, -10])
    b.comp("MenuCamera", "Camera", fieldOfView=60)
    trucks = []
    for i in range(3):
        t = b.node(f"Trucks/Truck{i + 1}", shown=False)
        b.comp(t, "MeshRenderer", material=f"test/truck{i + 1}")
        trucks.append(t)
    buses = []
    for i in range(5):
        t = b.node(f"Buses/Bus{i}", shown=(i == 0), pos=[8, 0, 0])
        b.comp(t, "MeshRenderer", material=f"bus/garage{i}")
        buses.append(t)
    for t in trucks:
        b.s.set_fields(t, "MeshRenderer", mesh="box", size=[2.5, 3.2, 8.0])
        b.s.set_pose(t, pos=[-4, 1.6, 0])
    dress_showroom(b, "Stage", buses, at=(8, 0, 0))
    b.node("ManuTest")
    b.node("TestMenu")
    mt, tm = "ManuTest:ManuTest", "TestMenu:TestMenu"

    canvas(b)
    p = b.panel("Canvas/Trucks", "Trucks", shown=True, size=(600, 500), at=(-600, 100))
    b.button(p + "/Play", "Play", [call(mt, "Play")], at=(0, 60))
    b.button(p + "/NextTruck", "Next truck", [call(mt, "nextTruck")], at=(0, -60))
    lv = b.panel("Canvas/TruckLevels", "Truck levels", size=(600, 500), at=(-600, 100))
    for i in range(3):
        b.button(f"{lv}/Level{i + 1}", str(i + 1), [call(mt, "SelectLevel", i)], at=(-180 + 180 * i, 0),
                 size=(150, 150))
    b.panel("Canvas/TruckLoading", "Loading...", size=(600, 500), at=(-600, 100))

    p = b.panel("Canvas/Buses", "Buses", shown=True, size=(600, 700), at=(0, 0))
    b.button(p + "/Prev", "<", [call(tm, "Prebus")], at=(-180, 200), size=(120, 100))
    b.button(p + "/Next", ">", [call(tm, "Nextbus")], at=(180, 200), size=(120, 100))
    b.button(p + "/Select", "Select", [call(tm, "SelectBus")], at=(0, 200), size=(200, 100))
    for n in (1, 2, 3):
        b.button(f"{p}/Mode{n}", f"Mode {n}", [call(tm, "Mode", n)], at=(-180 + 180 * (n - 1), 60),
                 size=(160, 100))
    for i in range(3):
        b.button(f"{p}/Level{i}", f"Level {i + 1}", [call(tm, "LevelSelect", i)], at=(-180 + 180 * i, -80),
                 size=(160, 100))

    p = b.panel("Canvas/Ads", "Ads", shown=True, size=(600, 900), at=(600, 0))
    for k, (name, target, op, args) in enumerate((
            ("LoadRewarded", ADS, "LoadRewardedAd", ()),
            ("ShowRewarded", ADS, "ShowRewardedVideo", ()),
            ("CheckRewarded", ADS, "CheckRewardedVideoLoaded", ()),
            ("BannerTopRight", ADS, "BannerRequest", ("top_right_MediumRectangle",)),
            ("Banner1", ADS, "LoadBannerAD", (0, 1)),
            ("Banner2", ADS, "LoadBannerAD2", (0, 0)),
            ("RemoteSettings", ADS, "LoadRemoteSettingParameters", ()),
            ("LoadingMain", ADS, "LoadingMain", ()),
            ("AdsInitLoading", "AdsInit:Adsintialization", "Loading", ()))):
        b.button(f"{p}/{name}", name, [call(target, op, *args)], at=(-140 + 280 * (k % 2), 270 - 110 * (k // 2)),
                 size=(260, 96))
    # A counting bar stopped short of full: it shows 99% and loads nothing.
    bar = b.panel("Canvas/LoadingTest", "Loading bar test", shown=True, size=(600, 200), at=(-600, -350))
    b.ui(bar + "/Bar", size=(500, 30), at=(0, -10))
    b.comp(bar + "/Bar", "UiSlider", minValue=0, maxValue=1, value=0)
    b.ui(bar + "/Percent", text="0%", at=(0, -60))
    b.comp(bar + "/Percent", "LoadingProgress", PeakValue=99, FunWait=0.2, LoadingLine=bar + "/Bar:UiSlider",
           nextScene=POS_START_LOADING)
    b.button("Canvas/MainMenu", "Main Menu", [call(ADS, "LoadingMain")], at=(-820, 480), size=(240, 100))
    b.comp("ManuTest", "ManuTest", Truck1=trucks[0], Truck2=trucks[1], truck3=trucks[2], MainPenal="Canvas/Trucks",
           LevelPenal=lv, Loading="Canvas/TruckLoading")
    b.comp("TestMenu", "TestMenu", resolutionScale=1, Buses=buses)
    b.write(out)


# ---------------------------------------------------------------- looks: the garage and the showrooms

def indoor_light(b, root, ambient=(0.30, 0.30, 0.34)):
    """A lit room's atmosphere: no fog, a soft key light from above and in front."""
    b.node(root + "/Atmosphere")
    b.comp(root + "/Atmosphere", "Atmosphere", skyColor=[0.16, 0.17, 0.20], horizon=[0.30, 0.31, 0.34],
           ambient=list(ambient), fog=False)
    b.node(root + "/Key", rot=[55, 25, 0])
    b.comp(root + "/Key", "Light", kind=0, color=[1.0, 0.96, 0.9], intensity=0.8)


def garage_room(b, root, half=18.0, height=9.0):
    """Four walls, a ceiling with lamp panels, a door and a painted stripe."""
    for name, size, pos in (("WallN", [2 * half, height, 0.4], [0, height / 2, half]),
                            ("WallS", [2 * half, height, 0.4], [0, height / 2, -half]),
                            ("WallE", [0.4, height, 2 * half], [half, height / 2, 0]),
                            ("WallW", [0.4, height, 2 * half], [-half, height / 2, 0])):
        M.shape(b, f"{root}/{name}", "box", size, "menu/garage_wall", pos=pos, shadows=False)
    M.shape(b, root + "/Door", "box", [10, 6, 0.2], "menu/garage_door", pos=[0, 3, half - 0.3], shadows=False)
    M.shape(b, root + "/Ceiling", "box", [2 * half, 0.3, 2 * half], "menu/garage_wall", pos=[0, height, 0],
            shadows=False)
    for k, (x, z) in enumerate(((-7, -7), (7, -7), (-7, 7), (7, 7))):
        M.shape(b, f"{root}/Panel{k}", "box", [3.5, 0.1, 1.2], "menu/ceiling_lamp", pos=[x, height - 0.2, z],
                shadows=False)
    M.shape(b, root + "/Stripe", "box", [2 * half - 1, 0.3, 0.1], "menu/stripe", pos=[0, 1.2, half - 0.5],
            shadows=False)


def dress_bus_set(b, buses, fittings_root, double_decker=False):
    """Paint models that share one set of glass, lamps and wheels under `fittings_root`."""
    for i, bus in enumerate(buses):
        M.bus_shell(b, bus, b.s.fields_of(bus, "MeshRenderer")["material"],
                    decks=2 if double_decker and i == M.DOUBLE_DECKER else 1)
    M.bus_fittings(b, fittings_root)


def dress_garage(b, env, cars):
    b.s.set_pose(env + "/Ground", scale=[36, 1, 36])
    M.dress(b, env + "/Ground", "plane", [1, 1, 1], shadows=False)
    M.dress(b, env + "/Sky", "plane", [1, 1, 1], shadows=False)
    b.s.set_fields(env + "/Garage/Lamp", "Light", kind=1, range=30, intensity=1.0)
    indoor_light(b, env)
    garage_room(b, env + "/Garage/Room")
    for k, (x, z) in enumerate(((-7, 7), (7, -7))):
        b.node(f"{env}/Garage/Fill{k}", pos=[x, 7.5, z])
        b.comp(f"{env}/Garage/Fill{k}", "Light", kind=1, color=[1.0, 0.95, 0.88], intensity=0.6, range=22)
    tt = env + "/Garage/Turntable"
    M.shape(b, tt + "/Disc", "cylinder", [13, 0.16, 13], "menu/turntable", pos=[0, 0.08, 0], shadows=False)
    M.shape(b, tt + "/Ring", "cylinder", [13.4, 0.1, 13.4], "menu/turntable_ring", pos=[0, 0.04, 0], shadows=False)
    b.node(tt + "/Bus", pos=[0, 0.16, 0])
    dress_bus_set(b, cars, tt + "/Bus", double_decker=True)
    for c in cars:  # the buses stand on the disc
        b.s.set_pose(c, pos=[0, 0.16, 0])


def dress_showroom(b, root, cars, at=(0, 0, 0)):
    """A small lit floor for a menu's vehicles (the older and test menus)."""
    M.shape(b, root + "/Floor", "box", [40, 0.2, 40], "menu/garage_floor", pos=[at[0], -0.1, at[2]], shadows=False)
    M.shape(b, root + "/Disc", "cylinder", [13, 0.16, 13], "menu/turntable", pos=[at[0], 0.0, at[2]],
            shadows=False)
    indoor_light(b, root, ambient=(0.38, 0.38, 0.42))
    b.node(root + "/Lamp", pos=[at[0], 8, at[2] - 4])
    b.comp(root + "/Lamp", "Light", kind=1, color=[1.0, 0.95, 0.88], intensity=1.5, range=25)
    b.node(root + "/Shared", pos=list(at))
    dress_bus_set(b, cars, root + "/Shared", double_decker=len(cars) > M.DOUBLE_DECKER)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=CONTENT, help="folder for the scene files")
    args = ap.parse_args(argv)
    for stem, fn in (("splash", build_splash), ("start_loading", build_start_loading),
                     ("main_menu", build_main_menu), ("old_menu", build_old_menu),
                     ("test_menus", build_test_menus)):
        fn(os.path.join(args.out, stem + ".json"))
        print(f"{stem}: written")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
