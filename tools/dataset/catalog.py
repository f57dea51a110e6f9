"""What the data set holds: flower sets and size sets, screens, locations and every picture
with its key, file and painter. The XML generator writes the manifest and the skin from it;
the art generator paints the files it names."""
import math

# The eight flower kinds, told apart by shape as well as by colour.
FLOWERS = [
    ("rose", "round", (220, 52, 64)),
    ("star", "star5", (250, 200, 40)),
    ("bell", "bell", (70, 120, 230)),
    ("clover", "clover", (70, 180, 80)),
    ("daisy", "daisy", (245, 245, 240)),
    ("violet", "trefoil", (150, 80, 200)),
    ("tulip", "tulip", (250, 130, 40)),
    ("lotus", "lotus", (245, 120, 180)),
]
STATES = ["normal", "ill", "dead"]

# Flower sets: the cell picture size; size sets: cell size and spacing. Levels pair "garden"
# with "simple" and "garden_small" with "small".
FLOWER_SETS = {"garden": 52, "garden_small": 44}
SIZE_SETS = {"simple": ((52, 52), (-2, -10)), "small": ((44, 44), (-2, -8))}

SCREEN_W, SCREEN_H = 800, 600

# Player screens: lists (x, y, width, height in the panel) whose rim the panel's picture paints
# around them; the layout's "select_user/list_box" place and size.
SCREEN_WELLS = {"root/select_user": [(40, 80, 260, 250)]}

# Screens: skin path -> (background style, buttons).
SCREENS = {
    "root/main_menu": ("meadow", ["play", "survival", "options", "highscores", "exit", "logoff"]),
    "root/global_map": ("map", ["menu"]),
    "root/game": ("board", []),
    "root/game_menu": ("panel", ["continue_game", "restart", "options", "exit_game"]),
    "root/pause_screen": ("panel", []),
    "root/game_over": ("panel", ["ok"]),
    "root/options": ("panel", ["ok", "cancel"]),
    "root/highscores": ("panel", ["ok", "return"]),
    "root/select_user": ("panel", ["ok", "new_user", "delete", "cancel"]),
    "root/new_user": ("panel", ["ok", "cancel"]),
    "root/message_screen": ("panel", ["ok", "yes", "no"]),
    "root/adventure_complete_screen": ("meadow", ["ok"]),
    "root/start_location": ("panel", ["ok"]),
    # Laid out by gen_xml.game_screens_layout.
    "root/new_or_continue_game": ("panel", []),
    "root/menu_exit": ("panel", ["yes", "no"]),
}

# The adventure's locations in playing order: name, map spot, sky colour of its backgrounds.
LOCATIONS = [
    ("fairy_wood", (150, 420), (120, 170, 110)),
    ("meadow", (300, 470), (150, 200, 110)),
    ("brook", (460, 430), (110, 170, 200)),
    ("polyana_06", (620, 470), (190, 200, 120)),
    ("orchard", (720, 330), (170, 190, 100)),
    ("hills", (560, 260), (140, 160, 120)),
    ("lake", (380, 230), (100, 150, 200)),
    ("snow_peak", (220, 160), (200, 215, 235)),
    ("star_garden", (480, 90), (120, 100, 170)),
]
MAP_SIZE = (1200, 900)

# The story pages of a start location that has more than one, each page's picture motif.
STORY_PAGE_PICTURES = {"prehistory": ["bloom", "wind", "gather"]}

# The level screen's left column is laid out around the places where the tutorials point (the
# first tutorial's goal panel from (40, 150), a clearing level's counter from (30, 170), the
# withered-flower counter from (100, 200), whose message then opens to the right and down):
#
# - the goal panel ("root/gathered_flowers_control", which the clearing levels' counter shares):
#   x, y, width, height, and its markers, each MARKER pixels square, MARKER_COLUMNS to a row
#   MARKER_PITCH apart, the first MARKER_INSET in from the corner. Two narrow columns keep the
#   panel left of the withered-flower message;
# - the dead-flower counter ("root/dead_limit_control"): x, y, width, height; beside the panel's
#   first row, just above the point its message's pointer ends at.
GOAL_PANEL = (2, 136, 90, 174)
MARKER, MARKER_PITCH, MARKER_INSET, MARKER_COLUMNS = 40, 42, 4, 2
GOAL_MARKERS = 8
DEAD_LIMIT = (96, 158, 100, 36)


def goal_marker(i):
    """The place of marker i in the goal panel."""
    return (MARKER_INSET + (i % MARKER_COLUMNS) * MARKER_PITCH,
            MARKER_INSET + (i // MARKER_COLUMNS) * MARKER_PITCH)


def _goal_markers(rows, columns=MARKER_COLUMNS):
    """The screen box (left, top, right, bottom) of the goal panel's first rows of markers."""
    x, y = GOAL_PANEL[0] + MARKER_INSET, GOAL_PANEL[1] + MARKER_INSET
    return (x, y, x + (columns - 1) * MARKER_PITCH + MARKER, y + (rows - 1) * MARKER_PITCH + MARKER)


# The tutorials' faders: masks the game cuts out of a tutorial's veil at a fixed place (the
# first tutorial's goal panel at (0, 110), a clearing level's counter at (0, 132), the dead
# flowers' counter at (50, 70)); each mask's opaque box frames, 6 pixels wide, the screen box of
# what its tutorial speaks of: every marker of the goal panel, the counter's own marker, the
# dead-flower counter.
FADER_MARGIN = 6
TUTORIAL_FADERS = {
    "gather_ctrl_fader": ((0, 110), _goal_markers(GOAL_MARKERS // MARKER_COLUMNS)),
    "remove_spec_cell_ctrl_fader": ((0, 132), _goal_markers(1, 1)),
    "dead_ctrl_fader": ((50, 70), (DEAD_LIMIT[0], DEAD_LIMIT[1], DEAD_LIMIT[0] + DEAD_LIMIT[2],
                                   DEAD_LIMIT[1] + DEAD_LIMIT[3])),
}


def fader_picture(name):
    """The mask's size and its opaque box, in the mask's own pixels."""
    (cx, cy), (left, top, right, bottom) = TUTORIAL_FADERS[name]
    m = FADER_MARGIN
    box = (left - cx - m, top - cy - m, right - cx + m - 1, bottom - cy + m - 1)
    assert box[0] >= 0 and box[1] >= 0, name + ": what it lights lies left of or above its place"
    return (box[2] + 1 + m, box[3] + 1 + m), box


# Clear rows above a tooltip frame's body. The warnings' balloon slides down from above the
# screen and rests with its top at the screen's top edge: these rows keep it clear of the edge.
FRAME_TOP_MARGINS = {"warning_baloon": 8}

# The buyers' panel ("root/bouquets", its roll picture's size): x, y, width, height. The buyers
# stand in a column at the screen's right edge, BUYER_PITCH apart, each BUYER_SIZE; their balloons
# open to their left, where a level with buyers leaves room between them and its board, and the
# highest order's balloon stays below the Menu button.
BUYERS_PANEL = (736, 135, 64, 390)
BUYER_SIZE, BUYER_PITCH = (64, 110), 140

LOCAL_BONUSES = ["bomb", "sota", "lightning_bolt", "x2"]
PLAYER_BONUSES = ["cut", "whirl", "heal_all"]
COMB_KINDS = ["small", "quadro", "penta", "large"]
BUYERS = 3


class Picture:
    """One picture: resource id (a key path), group, file below "data/", painter and its
    arguments, the frames of a strip (0 for a still picture) and extra manifest attributes."""

    def __init__(self, group, key, file, painter, frames=0, **args):
        self.group, self.key, self.file, self.painter = group, key, file, painter
        self.frames = frames
        self.args = args


def pictures():
    out = []

    def add(group, key, file, painter, frames=0, **args):
        out.append(Picture(group, key, "images/" + file, painter, frames, **args))

    # Loading screen.
    add("Loading", "root/loading/background", "loading/background.png", "background",
        style="meadow", size=(SCREEN_W, SCREEN_H), sky=(140, 190, 230))
    add("Loading", "root/loading/progress", "loading/progress.png", "spinner", frames=8, size=48)

    c = "Common"
    # Cells: every flower set.
    for fset, px in FLOWER_SETS.items():
        for kind, (name, shape, colour) in enumerate(FLOWERS):
            for state in STATES:
                add(c, "root/cell_skin/%s/cell_type_%d/%s" % (fset, kind + 1, state),
                    "cells/%s/%s_%s.png" % (fset, name, state), "flower", shape=shape,
                    colour=colour, state=state, size=px)
    add(c, "root/cell_skin/cell_type_grass", "cells/grass.png", "grass", size=52)
    for sset, ((w, h), _) in SIZE_SETS.items():
        base = "root/cell_skin/" + sset
        for d in ["up", "down", "7"]:
            add(c, base + "/selection_" + d, "cells/%s/selection_%s.png" % (sset, d), "selection",
                dir=d, cell=w, tint=(255, 255, 210))
            add(c, base + "/cut/selection_" + d, "cells/%s/cut_%s.png" % (sset, d), "selection",
                dir=d, cell=w, tint=(255, 120, 90))
            add(c, base + "/whirl/selection_" + d, "cells/%s/whirl_%s.png" % (sset, d),
                "selection", dir=d, cell=w, tint=(120, 200, 255))
        for cover in ["weed", "web", "ice", "born_ice", "butterfly"]:
            add(c, base + "/" + cover, "cells/%s/%s.png" % (sset, cover), "cover", cover=cover,
                size=w)
    # Board frame pieces and back.
    add(c, "root/back_board", "board/back.png", "panel", size=(64, 64), colour=(60, 90, 50),
        alpha=120)
    for piece in ["top", "bottom", "left", "right", "top_left", "top_right", "bottom_left",
                  "bottom_right"]:
        add(c, "root/border_and_shadow_" + piece, "board/border_%s.png" % piece, "frame_piece",
            piece=piece)
    # Board view: the frame drawn once per level, four variants of a place's frame stamp with
    # its centre, and two backs masked by the centres.
    for v in range(4):
        add(c, "root/border_and_shadow_%d" % v, "board/frame_%d.png" % v, "board_frame",
            variant=v, size=62)
        add(c, "root/center_%d" % v, "board/center_%d.png" % v, "board_centre", variant=v,
            size=62)
    for v in range(2):
        add(c, "root/board_back_%d" % v, "board/board_back_%d.png" % v, "board_back", variant=v,
            size=(720, 600))
    # Fonts' look aside, the common controls.
    # The cursors show from the start: the start-up loads "Loading" before it sets them up.
    add("Loading", "cursor/pointer", "cursor/pointer.png", "cursor", kind="pointer")
    add("Loading", "cursor/hand", "cursor/hand.png", "cursor", kind="hand")
    for style in ["normal", "menu", "logoff"]:
        for face in ["normal", "active", "selected", "disabled"]:
            add(c, "root/button_styles/%s/%s" % (style, face), "buttons/%s_%s.png" % (style, face),
                "button", face=face, size=(200, 44) if style != "logoff" else (120, 32),
                colour={"normal": (90, 160, 80), "menu": (200, 120, 60),
                        "logoff": (120, 120, 160)}[style])
    faces = ["normal", "active", "selected", "disabled"]

    def image_button(group, key, file, painter, **args):
        """An image push button: one picture per face under the button's name."""
        for face in faces:
            add(group, key + "/" + face, "%s_%s.png" % (file, face), painter, face=face, **args)

    def check_box(group, key, file):
        """A check box: the plain and the checked picture of every face."""
        for face in faces:
            add(group, key + "/" + face, "%s_%s.png" % (file, face), "check_box", face=face,
                checked=False)
            add(group, key + "/checked-" + face, "%s_checked_%s.png" % (file, face), "check_box",
                face=face, checked=True)

    def scroll_bar(group, key, file):
        for part in ["background", "thumb_normal", "thumb_active", "thumb_selected"]:
            add(group, key + "/" + part, "%s_%s.png" % (file, part), "panel", size=(18, 40),
                colour=(170, 150, 110) if part == "background" else (230, 200, 120), alpha=255)
        for d in ["up", "down"]:
            for face in faces[:3]:
                add(group, "%s/buttons/%s/%s" % (key, d, face), "%s_%s_%s.png" % (file, d, face),
                    "arrow", direction=d, face=face)

    image_button(c, "root/dagger", "buttons/dagger", "close_button")
    image_button("root/start_location", "root/start_location/dialog_prev", "buttons/dialog_prev",
                 "arrow", direction="prev", size=40)
    image_button("root/start_location", "root/start_location/dialog_next", "buttons/dialog_next",
                 "arrow", direction="next", size=40)
    # The publisher's button carries its name (the publisher of the first logo).
    image_button("root/main_menu", "root/main_menu/publisher", "buttons/publisher", "button",
                 size=(120, 40), colour=(120, 150, 200), label="Kestrova")
    for box in ["fullscreen", "acceleration", "custom_cursor"]:
        check_box("root/options", "root/options/" + box, "controls/" + box)
    for bar in ["music_volume", "sound_volume"]:
        add("root/options", "root/options/%s/track" % bar, "controls/%s_track.png" % bar, "panel",
            size=(200, 12), colour=(200, 180, 140), alpha=255)
        add("root/options", "root/options/%s/thumb" % bar, "controls/%s_thumb.png" % bar, "gem",
            size=24, colour=(240, 200, 80))
    # The player list's picture fills the list box the layout gives (260 by 250). It is a face
    # without a rim: the selection bar spans the list's whole width, so the rim is painted
    # around the list in the screen's background (SCREEN_WELLS).
    add("root/select_user", "root/select_user/list_box/background", "controls/list_box.png",
        "list_face", size=(260, 250), colour=(250, 245, 230))
    scroll_bar("root/select_user", "root/select_user/list_box/scrollbar", "controls/users_scroll")
    scroll_bar("root/highscores", "root/highscores/list_box/scrollbar", "controls/scores_scroll")
    add("root/main_menu", "root/main_menu/title", "screens/title.png", "title_picture")
    for name in ["tooltip", "baloon", "warning_baloon", "buyer_baloon"]:
        add(c, "root/tooltips/" + name, "tooltips/%s.png" % name, "tooltip_frame",
            warm=name != "tooltip", balloon=name != "tooltip", dark=name == "buyer_baloon",
            top_margin=FRAME_TOP_MARGINS.get(name, 0))
    add(c, "root/tutorial/exclamation_mark", "tutorial/exclamation.png", "exclamation")
    for fader in TUTORIAL_FADERS:
        size, box = fader_picture(fader)
        add(c, "root/tutorial/" + fader, "tutorial/%s.png" % fader, "soft_box", size=size,
            box=box)
    # Bonuses: icons, the bar, effects.
    for b in LOCAL_BONUSES:
        add(c, "root/bonuses/" + b, "bonuses/%s.png" % b, "bonus_icon", bonus=b, size=40)
    for b in PLAYER_BONUSES:
        add(c, "root/bonuses/" + b, "bonuses/%s.png" % b, "bonus_icon", bonus=b, size=40)
        add(c, "root/bonuses/select/" + b, "bonuses/select_%s.png" % b, "bonus_icon", bonus=b,
            size=48)
        add(c, "root/bonuses/select/%s/disabled" % b, "bonuses/select_%s_off.png" % b,
            "bonus_icon", bonus=b, size=48, disabled=True)
    add(c, "root/select_bonus_control/back", "bonuses/bar.png", "panel", size=(180, 64),
        colour=(110, 80, 50), alpha=200)
    # The whirl's paths are positions paths: the opaque pixels, ordered by their values. Each
    # star flies out along a turned copy of a short curved arm; the whirl walks the large spiral
    # from the screen's middle outwards, clockwise, and leaves it towards the bottom-right
    # corner.
    add(c, "root/bonuses/whirl_path", "bonuses/whirl_path.png", "path", size=(112, 112),
        centre=(56, 56), radius=(2, 50), turns=0.3, angle_end=0.0)
    add(c, "root/bonuses/whirl_walk_path", "bonuses/whirl_walk.png", "path",
        size=(SCREEN_W, SCREEN_H), centre=(400, 300), radius=(30, 210), turns=1.25,
        angle_end=math.pi / 4, stretch=1.35)
    add(c, "root/bonuses/whirl_star", "bonuses/whirl_star.png", "star_strip", frames=8, size=20)
    add(c, "root/bonuses/lightning_bolt_effect", "bonuses/lightning.png", "lightning", frames=4)
    # Strips of the effects.
    # The explosions and the gathering stars come in four variants, one taken at random.
    for n in range(4):
        add(c, "root/explosion/t%d" % n, "effects/explosion_%d.png" % n, "burst", frames=8,
            size=56 + 4 * n)
        add(c, "root/gather_effect/t%d" % n, "effects/gather_%d.png" % n, "star_strip",
            frames=8, size=40 + 4 * n)
    # Global map screen: the four kinds of star that rise over the open locations.
    for i, size in enumerate([20, 24, 28, 32]):
        add(c, "root/highlight_location/t%d" % i, "effects/highlight_%d.png" % i, "star_strip",
            frames=8, size=size)
    add(c, "root/web_highlight/t", "effects/web_highlight.png", "ring_strip", frames=6, size=52)
    add(c, "root/weed_highlight/t", "effects/weed_highlight.png", "ring_strip", frames=6,
        size=52)
    # Particle sprites, by the ids the effects ask for.
    add(c, "particles/bomb_bonus_explosion", "particles/explosion.png", "sparkle", size=24)
    add(c, "particles/gather_shooted_flower_shlafe", "particles/trail.png", "sparkle", size=16)
    add(c, "particles/level_complete_salute/shoot", "particles/salute_trail.png", "sparkle",
        size=12)
    add(c, "particles/level_complete_salute", "particles/salute.png", "petal", size=16)
    # Level controls.
    # A marker's fill rises over its flower from the bottom, so it is a marker's size and lets
    # the flower show through; the gag covers a marker not in play.
    add(c, "root/gathered_flowers_control/fill", "controls/gather_fill.png", "panel",
        size=(MARKER, MARKER), colour=(250, 200, 60), alpha=110)
    add(c, "root/gathered_flowers_control/gag", "controls/gather_gag.png", "panel",
        size=(MARKER, MARKER), colour=(80, 60, 40), alpha=200)
    add(c, "root/gathered_flowers_control/star_path", "controls/gather_star.png", "sparkle",
        size=20)
    add(c, "root/remove_spec_cell_progress", "controls/progress.png", "panel", size=(180, 24),
        colour=(120, 180, 90), alpha=230)
    add(c, "root/dead_limit_control/spider", "controls/dead_limit.png", "skull_icon", size=32)
    add(c, "root/gathered_flowers_control/back", "controls/gather_back.png", "panel",
        size=(MARKER, MARKER), colour=(250, 240, 210), alpha=120)
    # Level controls: a gathered kind's opening marker; it rests on its first frame, empty.
    add(c, "root/gathered_flowers_control/open_anim", "controls/gather_open.png", "open_strip",
        frames=6, size=MARKER)
    add(c, "root/remove_spec_cell_progress/back", "controls/progress_back.png", "panel",
        size=(180, 24), colour=(80, 60, 40), alpha=200)
    add(c, "root/remove_spec_cell_progress/fill", "controls/progress_fill.png", "panel",
        size=(180, 24), colour=(250, 200, 60), alpha=255)
    add(c, "root/highscores/in_game", "controls/in_game.png", "gem", size=20,
        colour=(250, 120, 160))
    add("root/game", "root/game/decor", "screens/game_decor.png", "decor")
    add(c, "root/puzzle_sample_control", "controls/puzzle_sample.png", "panel", size=(150, 150),
        colour=(240, 230, 200), alpha=220)
    add(c, "root/level_icon", "map/level_icon.png", "gem", size=28, colour=(250, 210, 90))
    add(c, "root/talk_icon", "map/talk_icon.png", "talk_icon", size=32)
    # Fairy.
    for fairy, colour in [("red", (240, 90, 90)), ("blue", (90, 140, 240)),
                          ("green", (90, 200, 110))]:
        add(c, "root/fairy/stand/" + fairy, "fairy/%s_stand.png" % fairy, "fairy", frames=6,
            colour=colour, fly=False)
        add(c, "root/fairy/fly/" + fairy, "fairy/%s_fly.png" % fairy, "fairy", frames=6,
            colour=colour, fly=True)
    for n in range(1, 7):
        add(c, "root/fairy/bind_%d" % n, "fairy/bind_%d.png" % n, "fairy_bind", number=n,
            size=24)
    # Bouquets, buyers and combs.
    add(c, "root/bouquets/roll", "bouquets/roll.png", "panel", size=BUYERS_PANEL[2:],
        colour=(170, 120, 70), alpha=230)
    for n in range(1, BUYERS + 1):
        add(c, "root/buyers/buyer_%d" % n, "bouquets/buyer_%d.png" % n, "buyer", number=n)
    # Level controls: the buyers' pictures are numbered from 0 without a gap.
    add(c, "root/buyers/buyer_0", "bouquets/buyer_0.png", "buyer", number=0)
    add(c, "root/buyers/comb_path", "bouquets/comb_path.png", "sparkle", size=14)
    add(c, "root/buyers/gold_path", "bouquets/gold_path.png", "coin", size=20)
    for kind in COMB_KINDS:
        add(c, "root/combs/" + kind, "bouquets/comb_%s.png" % kind, "comb", kind=kind)
    # Find pairs.
    add(c, "root/find_pairs_skin/simple/closed", "find_pairs/closed.png", "card", open=False)
    for i, (name, shape, colour) in enumerate(FLOWERS):
        add(c, "root/find_pairs_skin/simple/opened/n%d" % i, "find_pairs/open_%d.png" % i, "card",
            open=True, shape=shape, colour=colour)
        add(c, "root/find_pairs_skin/simple/rotate/n%d" % i, "find_pairs/rotate_%d.png" % i,
            "card_turn", frames=6, shape=shape, colour=colour)
    add(c, "root/find_pairs/pair_decor", "find_pairs/pair_decor.png", "ring_strip", size=64,
        frames=1)
    # Menu button, navigator.
    for screen in ["root/game", "root/global_map"]:
        # A dark wooden plate under the light label, readable over sky and map alike.
        add(c, screen + "/menu_button/menu_back", "buttons/menu_back_%s.png" % screen[5:],
            "panel", size=(100, 36), colour=(110, 80, 50), alpha=225)
    add("root/global_map", "root/global_map/map_navigator/bar", "map/navigator.png", "panel",
        size=(800, 80), colour=(90, 70, 40), alpha=230)

    # Screens' own backgrounds and pictures.
    for path, (style, _) in SCREENS.items():
        name = path[5:]
        size = (SCREEN_W, SCREEN_H) if style in ("meadow", "board") else (500, 380)
        add(path, path + "/background", "screens/%s.png" % name, "background", style=style,
            size=size, sky=(140, 190, 230), wells=SCREEN_WELLS.get(path, ()))
    add("root/global_map", "root/global_map/bkg", "map/map.jpg", "map")
    for number, (name, spot, sky) in enumerate(LOCATIONS):
        add("root/global_map", "root/global_map/locations/" + name, "map/loc_%s.png" % name,
            "location_icon", sky=sky)
        add("root/game", "root/game/background/" + name, "backgrounds/%s.jpg" % name,
            "background", style="level", size=(SCREEN_W, SCREEN_H), sky=sky)
        add("root/start_location", "root/start_location/" + name, "start/%s.png" % name,
            "picture", sky=sky, size=(260, 200), motif="flower:%d" % number)
    add("root/game", "root/game/background/survival", "backgrounds/survival.jpg", "background",
        style="level", size=(SCREEN_W, SCREEN_H), sky=(90, 110, 150))
    add("root/global_map", "root/global_map/locations/prehistory", "map/loc_prehistory.png",
        "location_icon", sky=(160, 200, 240))
    add("root/start_location", "root/start_location/prehistory", "start/prehistory.png",
        "picture", sky=(160, 200, 240), size=(260, 200), motif="bloom")
    # Start-location story pages with a picture each ("image<N>" of the page set's texts).
    for name, motifs in STORY_PAGE_PICTURES.items():
        for page, motif in enumerate(motifs):
            add("root/start_location", "root/start_location/%s_page%d" % (name, page),
                "start/%s_page%d.png" % (name, page), "picture", sky=(160, 200, 240),
                size=(260, 200), motif=motif)
    for logo in ["developer_large", "publisher_large", "publisher2_large"]:
        add("Loading", "root/logo/" + logo, "logo/%s.png" % logo, "logo", name=logo)
    # The window's icon: in the group the start-up loads first, as the window shows it at once.
    add("Loading", "root/app/icon", "icon.png", "flower", shape="lotus", colour=(245, 120, 180),
        state="normal", size=32)
    # Main menu: the four glints of the cursor trail (a star takes one at random); the gathering
    # and clearing levels burst with them at their counters.
    for n in range(4):
        add("Common", "root/main_menu/cursor_menu_star/t%d" % n, "effects/menu_star_%d.png" % n,
            "twinkle_strip", frames=8, size=10 + 2 * n)
    # Level screen: the four animations that point out a remaining web or weed (one per cell,
    # taken at random).
    for n in range(4):
        add("Common", "root/web_highlight/t%d" % n, "effects/web_highlight_%d.png" % n,
            "ring_strip", frames=6, size=48 + 4 * n)
        add("Common", "root/weed_highlight/t%d" % n, "effects/weed_highlight_%d.png" % n,
            "ring_strip", frames=6, size=48 + 4 * n)
    return out


SOUNDS = [
    "board/arrive_cell", "board/board_arrive", "board/born_ice", "board/born_snowflake",
    "board/butterfly_arrive", "board/butterfly_submit", "board/chain_submit",
    "board/comb_submit", "board/dead", "board/dead_ice", "board/dead_snowflake",
    "board/fall_cell", "board/find_pairs/close_spot", "board/find_pairs/open_spot",
    "board/find_pairs/submit_spots", "board/gather_flowers", "board/gather_flowers_detonate",
    "board/gather_flowers_level_complete", "board/highlight_cells", "board/ill",
    "board/local_bonus/bomb", "board/local_bonus/lightning_bolt", "board/local_bonus/sota",
    "board/local_bonus/x2", "board/rotate", "board/shoot_flowers/empty_shot",
    "board/shoot_flowers/shot_and_gather", "board/shoot_flowers/shot_not_gather",
    "board/web_submit", "board/weed_submit",
    # The rating words over a large run, and the player's bonuses as they are applied.
    "board/good", "board/more_good", "board/perfect", "board/excellent",
    "bonuses/cut", "bonuses/whirl", "bonuses/heal_all", "bonuses/heal_all_ill",
    "bouquets/comb", "bouquets/gather_gold", "bouquets/gold", "bouquets/order", "bouquets/wait",
    "level_complete/move_text_fin", "level_complete/move_text_start",
    "level_complete/salute_explosion", "level_complete/salute_shoot",
    "screen/modal_screen_arrive",
    "developer_keys",
    "buttons/simple_button_activated", "buttons/simple_button_deactivated",
    "buttons/simple_button_selected", "buttons/simple_button_deselected",
    "buttons/up", "buttons/down", "sliders/slider",
]

PARTICLES = ["bomb_bonus", "sota_bonus", "gathered_flowers_shlafe", "gathered_flower_arrived",
             "salute_shoot", "salute_explosion"]

# Image fonts: id, face, pixel size, look (outline colour or None), the key paths that use it.
FONTS = [
    ("FONT_TITLE", "DejaVuSans-Bold.ttf", 34, "outline", (255, 230, 120)),
    ("FONT_HEADER", "DejaVuSans-Bold.ttf", 26, "outline", (255, 255, 255)),
    ("FONT_BUTTON", "DejaVuSans-Bold.ttf", 19, "shadow", (255, 255, 255)),
    ("FONT_TEXT", "DejaVuSans.ttf", 16, "plain", (255, 255, 255)),
    ("FONT_SMALL", "DejaVuSans.ttf", 13, "plain", (255, 255, 255)),
    ("FONT_DIGITS", "DejaVuSans-Bold.ttf", 24, "outline", (255, 240, 160)),
    # The level's points beside the board: large, warm and outlined over any background.
    ("FONT_POINTS", "DejaVuSans-Bold.ttf", 32, "outline", (255, 215, 90)),
]
