"""Configuration, texts, skin, properties, resource manifest, level file, default scores,
particle emitters and the music play list."""
import math
import os
import struct

import catalog
import levels
from common import Element, write_bytes, write_text, xml_document

TITLE = "Petalis"
# The music tracks the composer writes (data/music/<name>.ogg).
SONGS = ["garden_morning", "brook_waltz", "starlight"]

BUTTONS = {
    "cancel": "Cancel", "continue_game": "Continue", "delete": "Delete", "exit": "Exit",
    "exit_game": "Leave game", "exit_menu": "Main menu", "highscores": "High scores",
    "logoff": "Change player", "menu": "Menu", "menu_logoff": "Change player",
    "new_game": "New game", "new_user": "New player", "no": "No", "ok": "OK",
    "options": "Options", "options_but": "Options", "play": "Adventure", "restart": "Restart",
    "return": "Back", "survival": "Survival", "yes": "Yes",
}
HEADERS = {
    "adventure_complete_1": "The garden is in bloom!",
    "adventure_complete_2": "Every location is complete. Thank you for playing.",
    "adventure_header": "Adventure", "enter_new_user_name": "Enter your name",
    "game_over": "Game over", "select_user": "Who is playing?", "survival_header": "Survival",
}
TOOLTIPS = {
    "bouquet_comb_hint": "A comb: fill it with flowers and sell it to a buyer.",
    # A buyer's wish is one short line: its balloon opens between the buyer and the board.
    "bouquet_order": "A bouquet, please!",
    "bouquet_order_hint": "Buyers wait for their bouquets here.",
    "clear_web_hint": "Clear every web from the board.",
    "clear_weed_fairy_hint": "Free the fairy's flowers from the weed.",
    "clear_weed_hint": "Clear every weed from the board.",
    "dead_limit_hint": "Flowers that may still wither before the level is lost.",
    "dialog_next_hint": "Next page", "dialog_prev_hint": "Previous page",
    "game_menu_button": "Open the game menu",
    "gather_flowers_hint": "Gather the flowers shown here.",
    "global_map_show_locations_hint": "Choose a glowing location to play.",
    "in_game": "High scores of this game",
    "no_connection_warning": "No more moves! The board is shuffled.",
    "points_hint": "Your points: %points%",
    "bonus_desc_cut": "Cut: removes three flowers of your choice.",
    "bonus_desc_whirl": "Whirl: a whirlwind sweeps flowers off the board.",
    "bonus_desc_heal_all": "Heal all: every ill and withered flower blooms again.",
    "bonus_desc_bomb": "Bomb: clears the flowers around it.",
    "bonus_desc_sota": "Honeycomb: clears a ring of flowers.",
    "bonus_desc_lightning_bolt": "Lightning: clears a whole row.",
    "bonus_desc_x2": "Double points for this combination.",
}
TUTORIAL = {
    "rotate_1": "Click the three flowers to turn them. Three of a kind in a line bloom away.",
    "rotate_2": "A right click turns the flowers the other way. Try it!",
    "show_chain": "Well done! New flowers fall in and may make more lines. Click to go on.",
    "show_gather_ctrl": "Here you see how many flowers are still to gather. Click to go on.",
    "born_ice": "Ice grows over flowers. Make lines next to it to melt it.",
    "bouquets_buers_comb": "Fill the comb with the flowers the buyer asks for.",
    "bouquets_buers_gold": "Sold! The gold goes to your purse.",
    "bouquets_buers_order": "Buyers come with their orders. Click a buyer to see the comb.",
    "bouquets_first_comb": "Your first comb! Lines of its flowers fill it.",
    "butterfly": "Butterflies rest on flowers. Free them with a line.",
    "clear_web": "Make lines on the webbed flowers to clear the webs. The lit marker fills "
                 "as they go.",
    "clear_weed": "Make lines on the weedy flowers to pull out the weed. The lit marker fills "
                  "as it goes.",
    "clear_weed_fairy": "The fairy is bound! Clear the weed around her flowers. The lit marker "
                        "fills as it goes.",
    # Its message opens right of the counter's column and ends before the board: short lines.
    "dead_flower": "A flower has withered!\nThe lit counter shows\nhow many more may\n"
                   "wither: %left%.",
    "find_pairs": "Open two cards with the same flower to take them away.",
    "ill_flower": "Flowers fall ill when left too long. Use them before they wither.",
    "puzzle": "Turn the flowers until the board looks like the picture.",
    "select_bonus_cut": "Cut takes away any three flowers.",
    "select_bonus_heal_all": "Heal all cures every flower on the board.",
    "select_bonus_whirl": "Whirl sweeps across the board.",
    "shoot_flowers": "Click flowers of the wanted kind to pick them.",
    "snow": "Snowflakes melt when a line is made beside them.",
    "first_screen": "Welcome to the garden!",
    "gather_flowers": "Gather the flowers shown on the left.",
    "dialog_page": "Use the arrows to turn the pages.",
}
# Tutorials (the bonus hints): one text per bonus a board cell can carry (catalog.LOCAL_BONUSES).
TUTORIAL_CELL_BONUSES = {
    "bomb": "A bomb flower! A line with it clears every flower of its kind.",
    "sota": "A honeycomb flower! A line with it clears the flowers around it.",
    "lightning_bolt": "A lightning flower! A line with it clears its whole row.",
    "x2": "A double flower! A line with it scores twice.",
}
LEVEL_KINDS = {
    "gather_flowers": "Gather flowers", "clear_weed": "Clear the weed",
    "clear_web": "Clear the webs", "fairy": "Free the fairy", "puzzle": "Puzzle",
    "shoot_flowers": "Pick flowers", "find_pairs": "Find pairs", "survival": "Survival",
}
LOCATION_TITLES = {
    "prehistory": "Once upon a time", "fairy_wood": "Fairy Wood", "meadow": "The Meadow",
    "brook": "Willow Brook", "polyana_06": "Market Glade", "orchard": "The Orchard",
    "hills": "Heather Hills", "lake": "Mirror Lake", "snow_peak": "Snow Peak",
    "star_garden": "Star Garden",
}
LOCATION_PAGES = {
    "prehistory": [
        "Long ago the garden of the valley bloomed all year round.",
        "One winter a cold wind scattered its flowers over the land.",
        "Gather them again, location by location, and wake the garden!",
    ],
}


# The rating words of combinations of 4 to 10 cells and their colours.
RATING_WORDS = {4: ("Good!", (255, 250, 200)), 5: ("More good!", (255, 235, 140)),
                6: ("More good!", (255, 220, 100)), 7: ("Perfect!", (255, 190, 70)),
                8: ("Perfect!", (255, 160, 60)), 9: ("Excellent!", (255, 120, 120)),
                10: ("Excellent!", (255, 110, 200))}


# Font keys the code reads (the resource id is "root/" + key) and the font file each uses.
FONT_KEYS = {
    "header/font": "header", "title/font": "title", "tooltips/tooltip/font": "small",
    "bomb_float_string/font": "digits", "sota_float_string/font": "digits",
    "x2_float_string/font": "header", "lightning_bolt_float_string/font": "digits",
    "butterfly/font": "header", "buyers/font": "small", "float_points/font": "digits",
    "for_submit_strings/font": "header", "level_complete_text/font": "title",
    "options/labels/font": "text", "fonts/headers": "header", "start_location/font": "text",
    "message_screen/font": "text", "highscores/font": "text", "game_stat/font": "points",
    "select_user/list_box/font": "text", "highscores/list_box/font": "text",
    "new_user/edit/font": "text", "gathered_flowers_control/font": "digits",
    "dead_limit_control/font": "digits", "levels/fairy/time/font": "digits",
    "levels/shoot_flowers/time/font": "digits", "levels/survival/time/font": "digits",
    "remove_spec_cell_progress/font": "small", "global_map/font": "button",
    "loading/font": "text",
    # Game screen and its pop-ups.
    "game_over/table/font": "text",
}
# The new-or-continue prompt's question.
FONT_KEYS["new_or_continue_game/text/font"] = "header"
# The balloons' texts.
FONT_KEYS.update({"tooltips/%s/font" % n: "small" for n in ["baloon", "warning_baloon",
                                                           "buyer_baloon"]})
# Level controls: the bonus bar's counts.
FONT_KEYS.update({"bonuses/select/font": "digits"})
# The bonus bar's top, under the fairy and the puzzle's picture.
BONUS_BAR_Y = 506
# Fonts that load with a screen's own group rather than "Common".
FONT_GROUPS = {"loading/font": "Loading"}


# --- Main menu, player screens, high scores, loading screen and adventure complete ---------
# The layout and texts these screens read; panels are 500 by 380 and place their controls in
# their own coordinates.
FONT_KEYS["adventure_complete_screen/table/font"] = "text"
FONT_KEYS["menu_exit/text/font"] = "header"


def menus_texts(root):
    root.at("delete_confirmation", text="Delete the player %name%?")
    root.at("buttons/menu_logoff", label="Change player (%name%)")
    root.at("highscores", out_line="Your score")
    # The main menu's exit choice.
    root.at("buttons/exit_menu", label="Leave the game")
    root.at("menu_exit/text").text = "Leave the garden for now?"


def menus_layout(root):
    # The cursor trail's glints. A star lives as long as its animation plays, and a resting
    # pointer adds one every update (100 a second): half a second keeps about fifty of them
    # twinkling around it.
    for n in range(4):
        root.at("main_menu/cursor_menu_star/t%d" % n, play_time="0.5", loop="false")
    # The full-window screens take the window's size.
    root.at("main_menu", position="0; 0", dimensions="800; 600")
    root.at("adventure_complete_screen", position="0; 0", dimensions="800; 600")
    root.at("main_menu/title", position="160; 24")
    # The five buttons lie on the menu style's face picture. The label is laid out from the
    # top of the button's rectangle: its offset moves the text line down to the face's middle.
    for i, name in enumerate(["play", "survival", "highscores", "options", "exit"]):
        root.at("main_menu/" + name, position="300; %d" % (200 + 58 * i), dimensions="200; 44",
                button_style="root/button_styles/menu", align="center",
                auto_resize_by_content="false", back_image="data/images/buttons/menu_normal.png",
                back_offset="0; 9")
    root.at("main_menu/publisher", position="664; 548", dimensions="120; 40")
    root.at("main_menu/logoff", y="552", button_style="root/button_styles/logoff")
    root.at("button_styles/logoff", normal_font="FONT_BUTTON", active_font="FONT_BUTTON",
            disabled_font="FONT_BUTTON")
    root.at("select_user/header", position="250; 26")
    root.at("select_user/list_box", position="40; 80", dimensions="260; 250")
    for i, name in enumerate(["ok", "new", "delete"]):
        root.at("select_user/" + name, position="320; %d" % (90 + 60 * i), dimensions="150; 44",
                button_style="root/button_styles/normal", align="center",
                auto_resize_by_content="false")
    root.at("new_user/header", position="250; 60")
    root.at("new_user/edit", position="100; 150", dimensions="300; 40")
    for part, colour in [("background", "250; 245; 230; 255"), ("border", "90; 60; 30; 255"),
                         ("text", "40; 30; 20; 255"), ("hilite", "120; 160; 200; 255"),
                         ("hilite_text", "255; 255; 255; 255")]:
        root.at("new_user/edit/" + part, color=colour)
    for part, colour in [("background", "250; 245; 230; 255"), ("border", "90; 60; 30; 255"),
                         ("text", "40; 30; 20; 255"), ("hilite", "225; 235; 200; 255"),
                         ("select", "120; 160; 90; 255"), ("select_text", "255; 255; 255; 255")]:
        root.at("select_user/list_box/" + part, color=colour)
    for i, name in enumerate(["ok", "cancel"]):
        root.at("new_user/" + name, position="%d; 270" % (70 + 210 * i), dimensions="150; 44",
                button_style="root/button_styles/normal", align="center",
                auto_resize_by_content="false")
    root.at("highscores", font="root/highscores/font", right_side_x_offset="230")
    root.at("highscores/adventure_header", position="135; 24")
    root.at("highscores/survival_header", position="365; 24")
    root.at("highscores/first_line", position="45; 66", offset="180; 22")
    root.at("highscores/out_line", position="45; 292")
    root.at("highscores/line", color="255; 255; 255; 255")
    root.at("highscores/selected_line", color="255; 220; 90; 255")
    root.at("highscores/ok", position="175; 322", dimensions="150; 44",
            button_style="root/button_styles/normal", align="center",
            auto_resize_by_content="false")
    root.at("loading/text", position="400; 530")
    root.at("menu_exit/text", position="50; 60", dimensions="400; 60")
    for i, name in enumerate(["exit", "logoff", "cancel"]):
        root.at("menu_exit/" + name, position="150; %d" % (150 + 60 * i), dimensions="200; 44",
                button_style="root/button_styles/normal", align="center",
                auto_resize_by_content="false")
    # The message box the main menu and the player screens open (locked survival, deleting a
    # player): its text area and buttons in the panel's own coordinates.
    root.at("message_screen/text", position="40; 50", dimensions="420; 220",
            color="255; 255; 255; 255")
    for name, x in [("ok", 175), ("yes", 70), ("no", 280)]:
        root.at("message_screen/" + name, position="%d; 300" % x, dimensions="150; 44",
                button_style="root/button_styles/normal", align="center",
                auto_resize_by_content="false")
    base = "adventure_complete_screen"
    root.at(base, row_height="34", col_0_width="220", col_1_width="110")
    root.at(base + "/header_1", position="400; 110")
    root.at(base + "/header_2", position="400; 160")
    root.at(base + "/table", position="235; 230")
    root.at(base + "/ok", position="300; 480", dimensions="200; 44",
            button_style="root/button_styles/normal", align="center",
            auto_resize_by_content="false")


def texts():
    root = Element("root")
    root.at("app", title=TITLE)
    for k, v in BUTTONS.items():
        root.at("buttons/" + k, label=v)
    root.at("headers", **HEADERS)
    root.at("tooltips", **TOOLTIPS)
    root.at("tutorial", **TUTORIAL)
    # Tutorials (the bonus hints): the tip of a bonus a cell carries, "root/tutorial/@<bonus>".
    root.at("tutorial", **TUTORIAL_CELL_BONUSES)
    root.at("bonus_float_string", bomb="Bomb!", sota="Honeycomb!", lightning_bolt="Lightning!",
            x2="x2", butterfly="Butterfly! +%points%")
    root.at("level_complete", text_1="Level complete!", text_2="Well done!")
    root.at("level_fin", level_failed="The level is lost. Try again?", press_any_key="Press any key")
    # The statistics tables' labels, shown as they are: the values have a column of their own.
    root.at("level_stat", butterflyes="Butterflies:", combs="Combs:", max_avalanche="Longest chain:",
            points="Points:", time_text="Time:", turns="Turns:")
    root.at("loading", text="Loading...")
    root.at("options", title="Options")
    for k, v in [("acc", "3-D acceleration"), ("custom_cursor", "Garden cursor"),
                 ("fullscreen", "Full screen"), ("music_volume", "Music"),
                 ("sound_volume", "Sounds")]:
        root.at("options/" + k, text=v)
    root.at("rotate_ill_warning", text="These flowers are ill. Turn them anyway?",
            text_last="Careful: one more withered flower and the level is lost!")
    root.at("delete_confirmation", text="Delete this player?")
    root.at("survival_disabled", text="Survival opens after you play the adventure a while.")
    root.at("mode_enabled", survival="Survival mode is open! Try it from the main menu.")
    # What the player hears about the players' files (%file% names the file).
    root.at("player_files",
            unreadable="The game may not open the file %file% (%reason%). It is left as it is, "
                       "and nothing is saved over it in this game.",
            game_set_aside="Your saved game could not be read. It was kept as %file%; "
                           "you can start a new game.",
            not_saved="Your progress could not be saved (%reason%): %file%. Free some disk "
                      "space or let the game write to its folder.")
    root.at("game/press_any_key_to_continue", text="Press any key to continue")
    # Game screen and its pop-ups: the pause screen's text.
    root.at("pause_screen", text="Paused - press any key")
    # The new-or-continue prompt and its confirmation of a new game.
    root.at("new_or_continue_game/text").text = "Carry on with your garden?"
    root.at("new_or_continue_game/confirmation").text = (
        "A new game replaces your saved one. Start anew?")
    root.at("locations/tooltips", **{n: t for n, t in LOCATION_TITLES.items()})
    root.at("level_kinds", **LEVEL_KINDS)
    # Start-location pages: page set p0 of every location.
    for name, title in LOCATION_TITLES.items():
        pages = LOCATION_PAGES.get(name, [title + ": a new corner of the garden waits."])
        attrs = {"ph%d" % i: p for i, p in enumerate(pages)}
        attrs["text"] = pages[0]
        # A story of several pages shows a picture of its own on each page.
        for i, _ in enumerate(catalog.STORY_PAGE_PICTURES.get(name, [])):
            attrs["image%d" % i] = "%s_page%d" % (name, i)
        root.at("start_location/%s/p0" % name, **attrs)
    menus_texts(root)
    # Tooltips: a tooltip made without a text of its own shows this one (none) rather than
    # its key.
    root.at("tooltips/tooltip/text").text = ""
    # Level screen: the rating words that rise over a long combination, by its size.
    root.at("submit_string", **{"l%d" % n: RATING_WORDS[n][0] for n in RATING_WORDS})
    return root


def button_layout(root, path, names, width, height, panel):
    """Buttons in a column centred on the screen or the panel."""
    top = 220 if not panel else 300 - 40 * len(names) // 2 + 40
    for i, name in enumerate(names):
        root.at(path + "/" + name, position="%d; %d" % (400 - 100, top + i * 52),
                dimensions="200; 44", button_style="root/button_styles/normal", align="center",
                auto_resize_by_content="false")


def skin():
    root = Element("root", version="1")
    root.at("app", title_font="root/title/font")
    # Fonts by key: the resource id is the key path itself.
    for key in FONT_KEYS:
        root.at(key, id="root/" + key)
    for style in ["normal", "menu", "logoff"]:
        base = "button_styles/" + style
        root.at(base, normal_font="FONT_BUTTON", active_font="FONT_BUTTON",
                disabled_font="FONT_BUTTON", normal_color="255; 255; 255; 255",
                active_color="255; 240; 150; 255", disabled_color="170; 170; 170; 255",
                sound_path="data/sounds/buttons/simple_button_%state%", on_select_scale="0.95")
    # Cell skins.
    for sset, ((w, h), (ox, oy)) in catalog.SIZE_SETS.items():
        base = "cell_skin/" + sset
        root.at(base + "/cell", dimensions="%d; %d" % (w, h), offset="%d; %d" % (ox, oy))
        # A triangle's selection is anchored between its cells (half a cell pair right of and
        # below the top-left cell of a "down" triangle, on the top of the lower-left cell of an
        # "up" one); a ring's at its centre cell's centre. The offsets put each picture's
        # circles (see hex_centres in gen_art.py) over the cells.
        half_x, half_y = (2 * w - ox) // 2, (2 * h - oy) // 2
        root.at(base + "/selection_up", offset="%d; %d" % (-half_x, -(h + oy)))
        root.at(base + "/selection_down", offset="%d; %d" % (-half_x, -half_y))
        root.at(base + "/selection_7", offset="%d; %d" % (-(w * 3) // 2, -(h * 13) // 10))
    # Screens.
    for path, (style, buttons) in catalog.SCREENS.items():
        rel = path[5:]
        panel = style == "panel"
        root.at(rel + "/background-image", path="images/screens/%s.png" % rel)
        if panel:
            root.at(rel, position="150; 110", dimensions="500; 380")
        button_layout(root, rel, buttons, 200, 44, panel)
        root.at(rel + "/menu_button", position="690; 10", dimensions="100; 36")
    root.at("loading/progress", position="376; 470", play_time="1.0", loop="true")
    root.at("loading/text", position="300; 530", dimensions="200; 30")
    # Animation strips: play time and loop.
    for n in range(4):
        root.at("explosion/t%d" % n, play_time="0.6", loop="false")
        root.at("gather_effect/t%d" % n, play_time="0.5", loop="false")
    # A bonus's icon on its cell: one picture, shown as a looping animation.
    for name in ["bomb", "sota", "lightning_bolt", "x2", "cut", "whirl", "heal_all"]:
        root.at("bonuses/" + name, play_time="1.0", loop="true")
    for key, play, loop in [("web_highlight/t", 0.8, "true"), ("weed_highlight/t", 0.8, "true"),
                            ("bonuses/whirl_star", 0.6, "true"),
                            ("bonuses/lightning_bolt_effect", 0.4, "false")]:
        root.at(key, play_time=str(play), loop=loop)
    for fairy in ["red", "blue", "green"]:
        root.at("fairy/stand/" + fairy, play_time="1.0", loop="true")
        root.at("fairy/fly/" + fairy, play_time="0.6", loop="true")
    root.at("fairy", position="40; 346", dimensions="120; 160")
    root.at("fairy/stand", position="0; 0")
    root.at("fairy/fly", position="0; 0")
    # The fairy's six bonds ring her in her bower (24-pixel knots, centred on the ring).
    for n in range(1, 7):
        a = math.radians(-120 + 60 * (n - 1))
        root.at("fairy/bind_%d" % n, position="%d; %d" % (60 + round(36 * math.cos(a)) - 12,
                                                          82 + round(46 * math.sin(a)) - 12))
    for i in range(8):
        root.at("find_pairs_skin/simple/rotate/n%d" % i, play_time="0.3", loop="false",
                position="0; 0")
    root.at("combs", scale="0.8")
    root.at("gathered_flowers_control", position="%d; %d" % catalog.GOAL_PANEL[:2],
            dimensions="%d; %d" % catalog.GOAL_PANEL[2:])
    root.at("remove_spec_cell_progress", position="40; 200", dimensions="180; 24")
    root.at("puzzle_sample_control", position="40; 346", dimensions="150; 150")
    root.at("dead_limit_control", position="%d; %d" % catalog.DEAD_LIMIT[:2],
            dimensions="%d; %d" % catalog.DEAD_LIMIT[2:])
    root.at("select_bonus_control", position="40; %d" % BONUS_BAR_Y, dimensions="180; 64")
    # The buyers stand in a column at the screen's right edge (levels with buyers have a board of
    # their own that leaves room for them); their balloons open to their left.
    root.at("bouquets", position="%d; %d" % catalog.BUYERS_PANEL[:2],
            dimensions="%d; %d" % catalog.BUYERS_PANEL[2:])
    root.at("game_stat", position="20; 60", dimensions="180; 80")
    # The clocks stand under the goal panel, clear of the withered-flower message; the fairy and
    # the puzzle's picture under them, above the bonus bar.
    for kind in ["fairy", "shoot_flowers", "survival"]:
        root.at("levels/%s/time" % kind, position="4; 310", dimensions="160; 30")
    root.at("levels/shoot_flowers/fall_settings", arrive_at_once="3", arrive_delay="0.5",
            start_from="5.0", min_start_speed="100", max_start_speed="150",
            min_delta_speed="75", max_delta_speed="100")
    root.at("start_location", image_pos="20; 20", text_pos="290; 30", text_dim="190; 0",
            text_color="255; 255; 255; 255")
    # Locations on the map picture (its coordinates are 1.5 times the screen's), each a
    # 64 x 64 picture centred on its spot.
    sx = catalog.MAP_SIZE[0] / catalog.SCREEN_W
    sy = catalog.MAP_SIZE[1] / catalog.SCREEN_H
    for name, (x, y), _ in catalog.LOCATIONS + [("prehistory", (70, 520), None)]:
        root.at("global_map/locations/" + name,
                position="%d; %d" % (int(x * sx) - 32, int(y * sy) - 32))
    # Global map screen: the screen covers the window; the navigator's row of thumbnails, its
    # points text (the position is the text's centre) and the points tooltip's area lie inside
    # the bar; the idle balloon's bottom right corner; the stars' animations end, so that new
    # ones keep rising.
    root.at("global_map", position="0; 0", dimensions="800; 600")
    root.at("global_map/map_navigator", position="0; 520", dimensions="800; 80")
    root.at("global_map/map_navigator/locations", position="120; 8", dimensions="560; 64")
    root.at("global_map/map_navigator/points", font="root/global_map/font", position="60; 28",
            color="255; 240; 160; 255")
    root.at("global_map/map_navigator/points_tooltip_area", position="10; 20",
            dimensions="100; 40")
    root.at("global_map/locations_hint_baloon", position="780; 500")
    for i in range(4):
        root.at("highlight_location/t%d" % i, play_time="1.5", loop="false")
    # Start location screen: OK between the page buttons.
    root.at("start_location/ok", position="150; 320")
    root.at("start_location/prev", position="90; 322", dimensions="40; 40")
    root.at("start_location/next", position="370; 322", dimensions="40; 40")
    root.at("sounds/slider", path="sounds/sliders/slider")
    for logo in ["developer_large", "publisher_large", "publisher2_large"]:
        root.at("logo/" + logo, path="images/logo/%s.png" % logo)
    root.at("cursor", pointer="cursor/pointer", hand="cursor/hand")
    menus_layout(root)
    # Rule settings the board reads from the language properties.
    root.at("born_ice", swaps_to_born="5", inc_swaps_per_born="1", born_ice_prc="0.1")
    root.at("common/butterlfy", points="1000", min_turns_to_next="5", max_turns_to_next="10",
            font="root/butterfly/font", color="255; 150; 255; 255")
    root.at("bonuses/inc_bonuses", cut="5", heal_all="10", whirl="20",
            bonus_count_without_penalty="10")
    for name, p in [("bomb", "0.03"), ("sota", "0.03"), ("lightning_bolt", "0.02"),
                    ("x2", "0.02")]:
        root.at("bonuses/" + name, probability=p)
    game_screens_layout(root)
    # Level controls (points, dead limit, goal panels, clock, bonus bar, buyers): what their
    # layout reads beside position and dimensions.
    # The points in their own large font, drawn in its colours.
    root.at("game_stat", points_font="root/game_stat/font", points_color="255; 255; 255; 255")
    root.at("game_stat/points_text", position="100; 30")
    root.at("game_stat/points_tooltip_area", position="0; 0", dimensions="180; 80")
    root.at("dead_limit_control", numbers_pos="70; 8", numbers_color="255; 255; 255; 255",
            tooltip_pos="0; 0", tooltip_dim="%d; %d" % catalog.DEAD_LIMIT[2:])
    root.at("gathered_flowers_control", flowers_dim="34; 34")
    for i in range(catalog.GOAL_MARKERS):
        root.at("gathered_flowers_control/p%d" % i, position="%d; %d" % catalog.goal_marker(i))
    root.at("gathered_flowers_control/open_anim", play_time="0.5", loop="false")
    for kind in ["fairy", "shoot_flowers", "survival"]:
        root.at("levels/%s/time" % kind, time_text_font="root/levels/%s/time/font" % kind,
                time_text_color="255; 250; 220; 255", time_text_position="10; 4")
    for i in range(4):
        root.at("select_bonus_control/b%d" % i, position="%d; 8" % (8 + i * 56),
                dimensions="48; 48")
        root.at("select_bonus_control/b%d/target" % i,
                position="%d; %d" % (48 + i * 56, BONUS_BAR_Y + 8), dimensions="48; 48")
    for i in range(1, 4):
        # A comb's balloon, the tallest, stays clear of the one above.
        root.at("bouquets/buyer_%d" % i, position="0; %d" % ((i - 1) * catalog.BUYER_PITCH),
                dimensions="%d; %d" % catalog.BUYER_SIZE)
    # Tooltips: the main skin's tooltips write their text in this colour.
    root.at("tooltips/tooltip/text", color="60; 40; 20; 255")
    # Level end: the two halves of the level-complete text slide in from the sides and meet
    # here (the first ends left of the point, the second starts at it).
    root.at("level_complete_text", position="448; 250")
    # Options screen: a slide bar reads its rectangle at its own path before the screen places
    # it; the same rectangles as the screen's layout.
    for bar, y in [("music_volume", 80), ("sound_volume", 130)]:
        root.at("options/" + bar, position="180; %d" % y, dimensions="240; 24")
    # Game screen: the line that waits for a key after a won level, under the level-complete
    # text, pulsing from a warm white to gold.
    root.at("game/press_any_key_to_continue", position="298; 340", text_font="root/fonts/headers",
            start_color="255; 255; 240; 255", end_color="250; 200; 60; 255", dp="1.2")
    # Level screen: each rating word's colour, warmer for longer combinations.
    for n, (_, colour) in RATING_WORDS.items():
        root.at("submit_string/l%d" % n, color="%d; %d; %d; 255" % colour)
    return root


def game_screens_layout(root):
    """Game screen, in-game menu, pause, game over and options: the places and sizes they read
    (skin and language properties are the same document). Coordinates are inside each panel."""
    button = dict(dimensions="200; 44", button_style="root/button_styles/normal", align="center",
                  auto_resize_by_content="false")
    # The level screen covers the window: its root control holds the level's controls.
    root.at("game", position="0; 0", dimensions="800; 600")
    # The board's frame is drawn once into a picture of the window's size.
    root.at("back_board", position="0; 0", dimensions="800; 600")
    # The warning balloon's centre line.
    root.at("warning_baloon", center_x="400")
    # In-game menu, with restart and (after the level has ended) without it.
    for name, y in [("exit_game", 60), ("restart", 120), ("options", 180), ("cancel", 240)]:
        root.at("game_menu/" + name, position="150; %d" % y, **button)
    for name, y in [("exit_game", 80), ("options", 150), ("cancel", 220)]:
        root.at("game_menu/without_restart/" + name, position="150; %d" % y, **button)
    # Pause: the text in the header font, centred on the panel.
    root.at("pause_screen", text_font="root/fonts/headers", text_color="255; 255; 255; 255")
    root.at("pause_screen/text", position="79; 170")
    # Game over: header, the six rows of totals, OK.
    root.at("game_over/header", position="250; 30")
    root.at("game_over/table", position="70; 90")
    root.at("game_over/table/font", id="root/game_over/table/font")
    root.at("game_over", row_height="34", col_0_width="240", col_1_width="120")
    root.at("game_over/ok", position="150; 316", **button)
    # Options: the texts, the two slide bars' rectangles, the three check boxes, OK and Cancel.
    root.at("options", title_pos="192; 26", music_volume_text_pos="40; 80",
            sound_volume_text_pos="40; 130", full_screen_text_pos="90; 186",
            full_screen_text_dim="360; 0", text_3d_acc_pos="90; 231", text_3d_acc_dim="360; 0",
            custom_cursor_text_pos="90; 276", custom_cursor_text_dim="360; 0",
            music_slider_x="180", music_slider_y="80", music_slider_width="240",
            music_slider_height="24", sound_slider_x="180", sound_slider_y="130",
            sound_slider_width="240", sound_slider_height="24",
            check_fullscreen_pos="40; 180", check_fullscreen_dim="32; 32",
            check_3d_pos="40; 225", check_3d_dim="32; 32",
            check_custom_cursor_pos="40; 270", check_custom_cursor_dim="32; 32")
    root.at("options/ok", position="50; 322", **button)
    root.at("options/cancel", position="250; 322", **button)
    # The menu buttons of the level screen and the map: the label centred on its plate.
    for screen in ["game", "global_map"]:
        root.at(screen + "/menu_button/menu", position="0; 0", **dict(button, dimensions="100; 36"))
    # New or continue: the question above its three choices.
    root.at("new_or_continue_game/text", position="50; 50", dimensions="400; 90")
    for name, y in [("continue_game", 180), ("new_game", 240), ("return", 300)]:
        root.at("new_or_continue_game/" + name, position="150; %d" % y, **button)
    # Level screen: the webs and weeds are pointed out by one of four short animations per cell.
    for n in range(4):
        root.at("web_highlight/t%d" % n, play_time="0.8", loop="false")
        root.at("weed_highlight/t%d" % n, play_time="0.8", loop="false")


def properties_common():
    root = Element("root")
    root.at("screen_control", position="0; 0", dimensions="800; 600")
    # The frames' borders cut their pictures into nine pieces; a balloon's bottom right piece
    # holds its tail, which the padding keeps the content clear of.
    for name in ["tooltip", "baloon", "warning_baloon", "buyer_baloon"]:
        balloon = name != "tooltip"
        margin = catalog.FRAME_TOP_MARGINS.get(name, 0)
        root.at("tooltips/" + name, color="255; 250; 225; 240", offset="12; 18")
        root.at("tooltips/%s/border" % name, left="12", right="24" if balloon else "12",
                top=str(12 + margin), bottom="28" if balloon else "12")
        root.at("tooltips/%s/padding" % name, left="8", right="8", top=str(6 + margin),
                bottom="20" if balloon else "6")
        root.at("tooltips/%s/text" % name, color="60; 40; 20; 255")
    root.at("tooltip", color="255; 250; 225; 240", offset="12; 18")
    root.at("tooltip/text", color="60; 40; 20; 255")
    root.at("inactive_screen", color="0; 0; 0; 140")
    return root


def manifest():
    root = Element("ResourceManifest")
    groups = {}
    order = ["Loading", "Common"] + list(catalog.SCREENS)
    for g in order:
        groups[g] = root.add("Resources", id=g)
        groups[g].add("SetDefaults", path="data", idprefix="")
    for pic in catalog.pictures():
        attrs = {"id": pic.key, "path": pic.file}
        if pic.frames > 1:
            attrs["cols"] = str(pic.frames)
        groups[pic.group].add("Image", **attrs)
    for fid, *_ in catalog.FONTS:
        groups["Common"].add("Font", id=fid, path="fonts/%s.txt" % fid[5:].lower())
    for key, file in FONT_KEYS.items():
        groups[FONT_GROUPS.get(key, "Common")].add("Font", id="root/" + key,
                                                   path="fonts/%s.txt" % file)
    return root


def psi(blend_additive, emission, lifetime, life, direction, spread, speed, gravity, size,
        colour_start, colour_end):
    """One emitter: 128 little-endian bytes."""
    out = struct.pack("<I", 0 if blend_additive else 1 << 17)
    out += struct.pack("<i", emission)
    out += struct.pack("<5f", lifetime, life[0], life[1], direction, spread)
    out += struct.pack("<B3x", 0)
    # Speeds and accelerations are stored a hundred times their value per particle step, and
    # a step is 0.01 s: pixels per second (and per second squared) go in as they are.
    out += struct.pack("<8f", speed[0], speed[1], gravity[0], gravity[1], 0, 0, 0, 0)
    out += struct.pack("<3f", size[0], size[1], 0.3)
    out += struct.pack("<3f", 0, 2.0, 0.5)
    out += struct.pack("<4f", *colour_start) + struct.pack("<4f", *colour_end)
    out += struct.pack("<2f", 0.1, 0.1)
    assert len(out) == 128
    return out


PARTICLES = {
    "bomb_bonus": psi(True, 400, 0.3, (0.3, 0.7), 0, 6.283, (80, 220), (0, 60), (1.2, 0.2),
                      (1, 0.8, 0.3, 1), (1, 0.2, 0, 0)),
    "sota_bonus": psi(True, 300, 0.3, (0.3, 0.6), 0, 6.283, (60, 160), (0, 30), (1.0, 0.3),
                      (1, 0.9, 0.4, 1), (0.9, 0.6, 0.1, 0)),
    "gathered_flowers_shlafe": psi(True, 60, -1, (0.2, 0.5), 3.14, 0.6, (20, 60), (0, 0),
                                   (0.8, 0.1), (1, 1, 0.7, 0.9), (1, 0.8, 0.4, 0)),
    "gathered_flower_arrived": psi(True, 200, 0.2, (0.2, 0.5), 0, 6.283, (40, 120), (0, 40),
                                   (0.9, 0.2), (1, 1, 0.8, 1), (1, 0.7, 0.3, 0)),
    "salute_shoot": psi(True, 80, 0.8, (0.2, 0.4), -1.57, 0.2, (10, 30), (0, 20), (0.6, 0.1),
                        (1, 1, 1, 1), (1, 0.9, 0.5, 0)),
    "salute_explosion": psi(True, 500, 0.2, (0.6, 1.2), 0, 6.283, (60, 200), (40, 90),
                            (1.0, 0.3), (1, 0.5, 0.8, 1), (0.5, 0.7, 1, 0)),
}


def generate(tree):
    # The application configuration lies beside the program, outside the archive: the program
    # writes it back.
    write_text(os.path.join(tree, os.pardir, "beside"), "config/config.cfg.xml",
               xml_document(_config()))
    write_text(tree, "xml/publisher.xml", xml_document(_single("path", folder="")))
    write_text(tree, "xml/language_id.xml", xml_document(_single("language", lang="en")))
    write_text(tree, "xml/en/en.xml", xml_document(texts()))
    write_text(tree, "xml/en/skin_en.xml", xml_document(skin()))
    write_text(tree, "xml/en/properties_en.xml", xml_document(skin()))
    write_text(tree, "xml/properties.xml", xml_document(properties_common()))
    write_text(tree, "xml/resource.xml", xml_document(manifest()))
    write_text(tree, "xml/levels.xml", xml_document(levels.level_root()))
    write_text(tree, "xml/en/default_scores_en.xml", xml_document(levels.default_scores()))
    for name, data in PARTICLES.items():
        write_bytes(tree, "data/particles/%s.psi" % name, data)
    write_bytes(tree, "data/music/play_list.txt", "".join(
        "data/music/%s.ogg\r\n" % song for song in SONGS).encode("ascii"))


def _single(name, **attrs):
    root = Element("root")
    root.add(name, **attrs)
    return root


def _config():
    root = Element("root")
    root.add("app", dt="0.01", dt_fixed="true", allow_sleep="true", mouse_hover_time="-1",
             save_window_pos="false", use_visual_property_holders="false")
    root.add("debug", show_load_progress="true", cheats_enable="false", can_edit_text="false",
             create_path_in_language_xml="false", survival_always_enabled="false")
    return root
