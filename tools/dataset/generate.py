#!/usr/bin/env python3
"""Runs one generator of the data set into a tree and touches its stamp.

    generate.py <xml|art|fonts|sounds> <tree> <stamp>

Every generator is seeded: the same sources give the same bytes."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    part, tree, stamp = sys.argv[1:]
    module = __import__("gen_" + part)
    module.generate(tree)
    with open(stamp, "w") as f:
        f.write(part + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
