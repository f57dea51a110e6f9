"""The level file: board shapes, puzzle maps, comb tables, the adventure, the survival game."""
from catalog import LOCATIONS
from common import Element

SIMPLE = dict(flowers_set="garden", skin_size_set="simple")
SMALL = dict(flowers_set="garden_small", skin_size_set="small")
# The boards that levels with buyers play on: copies in the small flowers, between the left
# column's counters and the room the buyers' balloons take, above the bonus bar. Such a level
# plays in the small flowers (BUYERS).
BUYERS_BOARDS = ("wood", "fairy_ring")
BUYERS_BOARD_PLACE = (204, 110)
BUYERS = SMALL


def shape_cells(width, height, cell):
    """The "cells" text of a board: cell(x, y) gives each place's token."""
    return ";".join(str(cell(x, y)) for y in range(height) for x in range(width))


def boards():
    """name -> (width, height, cell function, position, dimensions)."""
    # Right of the withered-flower message, which opens from (100, 200) to about x 314.
    simple = ((316, 110), (9 * 50 + 25, 9 * 42 + 52))
    small = ((310, 105), (11 * 42 + 21, 11 * 36 + 44))

    def full(x, y):
        return 1

    def round_(x, y):
        corner = (y in (0, 9) and x in (0, 8)) or (y == 0 and x in (1, 7))
        if corner:
            return 0
        # Nothing falls into these from the cut corners above them: new flowers arrive there.
        if (x, y) in {(0, 1), (7, 1), (8, 1)}:
            return 5
        return 1

    def window(x, y):
        if y == 4 and 3 <= x <= 5:
            return 0
        if y == 5 and 3 <= x <= 5:
            return 5  # flowers arrive below the hole
        return 1

    def iced(x, y):
        if y >= 7 and x in (1, 4, 7):
            return 33
        if y == 9 and x in (0, 8):
            return 9
        return 1

    def fairy(x, y):
        return 3 if (x, y) in {(3, 5), (4, 5), (5, 5), (4, 6), (3, 7), (5, 7)} else 1

    def bonus(x, y):
        return {(2, 6): "b", (6, 6): "s", (4, 8): "l", (4, 3): "x"}.get((x, y), 1)

    def empties(x, y):
        return 17 if y == 0 and x % 2 == 0 else 1

    def frost(x, y):
        if y == 9:
            return 9
        if y == 8 and x % 3 == 1:
            return 33
        return 1

    def small_full(x, y):
        if y == 0 and x in (0, 10):
            return 0
        return 5 if (x, y) == (10, 1) else 1  # below the cut corner, past the board's edge

    def puzzle(x, y):
        return 1

    shapes = {
        "wood": (9, 10, full) + simple,
        "round": (9, 10, round_) + simple,
        "window": (9, 10, window) + simple,
        "iced": (9, 10, iced) + simple,
        "fairy_ring": (9, 10, fairy) + simple,
        "bonus": (9, 10, bonus) + simple,
        "empties": (9, 10, empties) + simple,
        "frost": (9, 10, frost) + simple,
        "wide": (11, 12, small_full) + small,
        "puzzle_7x6": (7, 6, puzzle, (350, 180), (7 * 50 + 25, 5 * 42 + 52)),
    }
    # A level with buyers keeps the screen's right edge for their panel ("root/bouquets" in
    # the skin) and their balloons.
    for name in BUYERS_BOARDS:
        w, h, cell, _, _ = shapes[name]
        shapes[name + "_buyers"] = (w, h, cell, BUYERS_BOARD_PLACE,
                                    (w * 42 + 21, (h - 1) * 36 + 44))
    return shapes


def puzzle_cells(width, height, kinds):
    """A picture without three of a kind in a line: neighbours along every axis differ."""
    return ";".join(str((x + 2 * y) % kinds + 1) for y in range(height) for x in range(width))


def level_root():
    root = Element("root")
    b = root.child("boards")
    for name, (w, h, cell, pos, dim) in boards().items():
        b.add(name, width=w, height=h, cells=shape_cells(w, h, cell),
              position="%d,%d" % pos, dimensions="%d,%d" % dim)
    maps = root.child("puzzle_maps")
    maps.add("stripes", width=7, height=6, cells=puzzle_cells(7, 6, 4), position="350,180",
             dimensions="375,262")
    maps.add("rainbow", width=7, height=6, cells=puzzle_cells(7, 6, 5), position="350,180",
             dimensions="375,262")
    sets = root.child("comb_sets")
    # A small comb (three flowers of a kind) lies somewhere on almost every new board of five
    # kinds, and a buyer never orders a comb the board holds already: the sets hold only larger
    # combs, which a board seldom holds by chance (with small ones a buyer would have nothing
    # to order once the rest of the set is taken). The first buyers ask for rhombi of two kinds.
    sets.add("first_buyers", quadro=3)
    sets.add("market", quadro=3, penta=2)
    sets.add("fair", quadro=3, penta=2, large=1)
    root.add("bonuses", none="0.9", bomb="0.03", sota="0.03", lightning_bolt="0.02", x2="0.02",
             cut="0.01", whirl="0.005", heal_all="0.005")
    root.add("comb_prob", small="0.5", quadro="0.3", penta="0.15", large="0.05")
    root.add("comb_price", small="10", quadro="25", penta="40", large="60")
    # Puzzle points: fewer turns earn more.
    points = root.child("puzzle_points")
    for n, (pts, turns) in enumerate([(3000, 10), (2000, 20), (1000, 35), (500, 60)], 1):
        points.add("group_%d" % n, points=str(pts), turns=str(turns))

    # A level without illness of its own lets a flower turn 30 times before it falls ill (at 0
    # every turned flower would fall ill at once and die at its next turn).
    adv = root.add("adventure", board="wood", flowers_count="5", mode="gather_flowers",
                   count="20", turns_to_ill="30", dead_limit="5", time="300", **SIMPLE)
    adv.add("prehistory", enable="fairy_wood", background="fairy_wood")

    def location(name, **attrs):
        return adv.add(name, background=name, **attrs)

    names = [n for n, _, _ in LOCATIONS]

    def nxt(name):
        i = names.index(name)
        return names[i + 1] if i + 1 < len(names) else ""

    fw = location("fairy_wood", enable=nxt("fairy_wood"), enable_local_bonus="bomb",
                  enable_bonuses="cut", bonus_prize="cut", money_prize="50")
    # The first level is the first tutorial's: its two moves and the runs that follow gather a
    # good part of it, and the player plays on alone for the rest.
    fw.add("l0", mode="gather_flowers", count="20", flowers_count="5")
    fw.add("l1", mode="gather_flowers", count="20", flowers_count="4", grass="0.05")
    fw.add("l2", mode="clear_weed", percent="0.2", flowers_count="4")
    fw.add("l3", mode="gather_flowers", count="20", ill="0.05", turns_to_ill="12",
           dec_turns="10")
    fw.add("l4", mode="clear_web", percent="0.25", board="round")

    me = location("meadow", enable=nxt("meadow"), enable_local_bonus="x2", money_prize="60")
    me.add("l0", mode="shoot_flowers", count="12", shoot="1", time="180")
    me.add("l1", mode="puzzle", board="puzzle_7x6", puzzle_map="stripes", flowers_count="4")
    me.add("l2", mode="gather_flowers", count="25", board="window", butterfly="2")
    me.add("l3", mode="find_pairs", board_dim="4,4")
    me.add("l4", mode="clear_weed", percent="0.3", ill="0.05", turns_to_ill="14",
           dec_turns="24")

    br = location("brook", enable=nxt("brook"), enable_bonuses="whirl", bonus_prize="whirl",
                  money_prize="70")
    br.add("l0", mode="fairy", board="fairy_ring", fairy_type="red", time="240")
    br.add("l1", mode="clear_weed", board="iced", percent="0.25")
    br.add("l2", mode="gather_flowers", count="25", butterfly="3", board="empties")
    br.add("l3", mode="shoot_flowers", count="15", shoot="2", time="200")
    # Buyers wait beside the fairy: a game stopped here keeps both.
    br.add("l4", mode="fairy", board="fairy_ring_buyers", fairy_type="blue", time="220",
           flowers_count="6", comb_set="first_buyers", **BUYERS)

    po = location("polyana_06", enable=nxt("polyana_06"), money_prize="80",
                  enable_local_bonus="sota")
    po.add("l0", mode="gather_flowers", count="20", comb_set="first_buyers", board="wood_buyers",
           **BUYERS)
    po.add("l1", mode="gather_flowers", count="25", comb_set="market", board="wood_buyers",
           **BUYERS)
    po.add("l2", mode="clear_web", percent="0.3", combs="2", board="wood_buyers", **BUYERS)
    po.add("l3", mode="puzzle", board="puzzle_7x6", puzzle_map="rainbow", flowers_count="5")
    po.add("l4", mode="gather_flowers", count="30", comb_set="fair", flowers_count="6",
           board="wood_buyers", **BUYERS)

    orc = location("orchard", enable=nxt("orchard"), enable_local_bonus="lightning_bolt",
                   enable_bonuses="heal_all", bonus_prize="heal_all", money_prize="90")
    orc.add("l0", mode="gather_flowers", count="30", board="bonus")
    orc.add("l1", mode="clear_weed", percent="0.35", board="bonus", flowers_count="6")
    orc.add("l2", mode="find_pairs", board_dim="6,4")
    orc.add("l3", mode="shoot_flowers", count="18", shoot="3", time="200", flowers_count="6")
    orc.add("l4", mode="gather_flowers", count="30", ill="0.1", turns_to_ill="9",
            dec_turns="6", dead_limit="4")

    hi = location("hills", enable=nxt("hills"), money_prize="100")
    hi.add("l0", mode="clear_web", percent="0.35", board="frost")
    hi.add("l1", mode="gather_flowers", count="35", board="frost", flowers_count="6")
    hi.add("l2", mode="fairy", board="fairy_ring", fairy_type="green", time="200",
           flowers_count="6", ill="0.05", turns_to_ill="10")
    hi.add("l3", mode="puzzle", board="puzzle_7x6", puzzle_map="rainbow", flowers_count="5")
    hi.add("l4", mode="gather_flowers", count="35", large_selection="true", flowers_count="6")

    la = location("lake", enable=nxt("lake"), money_prize="110")
    la.add("l0", mode="gather_flowers", count="40", board="wide", flowers_count="6", **SMALL)
    la.add("l1", mode="clear_weed", percent="0.4", board="wide", flowers_count="6", **SMALL)
    la.add("l2", mode="find_pairs", board_dim="6,5")
    la.add("l3", mode="shoot_flowers", count="20", shoot="2", time="180", flowers_count="7")
    la.add("l4", mode="clear_web", percent="0.4", board="wide", flowers_count="7",
           butterfly="3", **SMALL)

    # The illness quickens by one turn every 24 turned flowers (8 turns): faster, and every
    # flower would die at its second turn long before the goal can be reached.
    sp = location("snow_peak", enable=nxt("snow_peak"), money_prize="120")
    sp.add("l0", mode="gather_flowers", count="40", board="iced", flowers_count="7",
           ill="0.05", turns_to_ill="12", dec_turns="24", dead_limit="5")
    sp.add("l1", mode="clear_weed", percent="0.35", board="frost", flowers_count="6")
    sp.add("l2", mode="fairy", board="fairy_ring", fairy_type="red", time="180",
           flowers_count="7")
    sp.add("l3", mode="gather_flowers", count="45", comb_set="fair", flowers_count="7",
           deny_local_bonus="x2", board="wood_buyers", **BUYERS)
    sp.add("l4", mode="puzzle", board="puzzle_7x6", puzzle_map="rainbow", flowers_count="6")

    sg = location("star_garden", enable_mode="survival", money_prize="200")
    sg.add("l0", mode="shoot_flowers", count="25", shoot="3", time="160", flowers_count="8")
    # Seven kinds, as at the snow peak: eight with ill flowers from the start leave too few runs
    # to take the ill ones away before they die.
    sg.add("l1", mode="clear_web", percent="0.4", board="window", flowers_count="7")
    sg.add("l2", mode="find_pairs", board_dim="6,6")
    sg.add("l3", mode="gather_flowers", count="50", board="wide", flowers_count="8",
           large_selection="true", **SMALL)
    sg.add("l4", mode="fairy", board="fairy_ring", fairy_type="blue", time="160",
           flowers_count="7", ill="0.05", turns_to_ill="12", dec_turns="24", dead_limit="5")

    sur = root.add("survival", board="wood", flowers_count="6", mode="survival",
                   dead_limit="5", turns_to_ill="12", dec_turns="8", background="survival",
                   **SIMPLE)
    sur.add("survival").add("l0")
    root.add("survival_time", time="90", enable_min="50")
    return root


def default_scores():
    root = Element("root")
    scores = root.child("scores")
    names = ["Rowan", "Ilka", "Teodor", "Mira", "Bram", "Saskia", "Olek", "Nell", "Piet", "Vera"]
    for mode in ["adventure", "survival"]:
        table = scores.child(mode)
        for i, name in enumerate(names):
            table.add("score", name=name, points=str((10 - i) * (5000 if mode == "adventure"
                                                                 else 2000)))
    return root
