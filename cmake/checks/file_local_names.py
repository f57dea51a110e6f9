#!/usr/bin/env python3
"""Fails when two sources of one library or program define the same file-local name.

A unity build compiles a target's sources in batches, one translation unit per batch, so the
names each source keeps to itself (its anonymous namespace, `static` functions and variables,
constants, classes, aliases and macros defined in the source file) meet those of the other
sources in its batch. Which sources share a batch changes whenever a source is added or
removed, so the check compares every source of the target with every other one: a name two
of them define fails the build in either mode, naming both files, before any batch does.

    file_local_names.py --target NAME [--stamp FILE] SOURCE...

Names are compared without their enclosing namespace: in a batch, a helper of one source's
namespace can hide the one another source means to call, which compiles and calls the wrong
function. The scan reads the sources as text (no preprocessing); it knows the declarations at
namespace scope, not those inside classes or functions, which stay private to their scope.
"""

import argparse
import os
import re
import sys

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
STRING_PREFIXES = {"u8", "u", "U", "L"}
RAW_PREFIXES = {"R", "u8R", "uR", "UR", "LR"}
PUNCT2 = {"::", "->", "[[", "]]"}
TYPE_KEYS = {"class", "struct", "union", "enum"}
SPECIFIERS = {"static", "inline", "constexpr", "consteval", "constinit", "const", "extern",
              "thread_local", "volatile", "mutable", "virtual", "explicit", "friend",
              "typename", "unsigned", "signed", "long", "short"}
# Invocations of GoogleTest's macros that define a test class named <suite>_<name>_Test.
TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P"}


class Token:
    __slots__ = ("text", "line")

    def __init__(self, text, line):
        self.text = text
        self.line = line

    def __repr__(self):
        return f"{self.text}@{self.line}"


def past_block_comment(text, i, line):
    """The index just past the block comment starting at i, and the line number there."""
    end = text.find("*/", i + 2)
    end = len(text) if end < 0 else end + 2
    return end, line + text.count("\n", i, end)


def tokenize(text):
    """Splits C++ source text into tokens (strings and characters become a placeholder) and
    returns them with the macros the file defines and does not undefine again."""
    tokens = []
    macros = {}
    i, n, line = 0, len(text), 1
    line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            line_start = True
            i += 1
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "\\" and i + 1 < n and text[i + 1] == "\n":
            i += 2
            line += 1
            continue
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            i, line = past_block_comment(text, i, line)
            continue
        if c == "#" and line_start:
            # A directive runs to the end of its line, continuation lines included.
            start, start_line = i, line
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    i += 2
                    line += 1
                    continue
                if text.startswith("/*", i):
                    i, line = past_block_comment(text, i, line)
                    continue
                i += 1
            directive = re.match(r"#\s*(define|undef)\s+([A-Za-z_][A-Za-z0-9_]*)", text[start:i])
            if directive:
                if directive.group(1) == "define":
                    macros.setdefault(directive.group(2), start_line)
                else:
                    macros.pop(directive.group(2), None)
            continue
        line_start = False
        m = IDENT.match(text, i)
        if m:
            word = m.group(0)
            after = m.end()
            if word in RAW_PREFIXES and after < n and text[after] == '"':
                close = text.find("(", after)
                delimiter = ")" + text[after + 1:close] + '"'
                end = text.find(delimiter, close)
                end = n if end < 0 else end + len(delimiter)
                line += text.count("\n", i, end)
                tokens.append(Token('""', line))
                i = end
                continue
            if word in STRING_PREFIXES and after < n and text[after] in "\"'":
                i = after
                continue
            tokens.append(Token(word, line))
            i = after
            continue
        if c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] in "_.'" or
                             (text[j] in "+-" and text[j - 1] in "eEpP")):
                j += 1
            tokens.append(Token("0", line))
            i = j
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                if text[j] == "\\":
                    j += 1
                elif text[j] == "\n":
                    break
                j += 1
            tokens.append(Token('""', line))
            i = j + 1
            continue
        two = text[i:i + 2]
        if two in PUNCT2:
            tokens.append(Token(two, line))
            i += 2
            continue
        tokens.append(Token(c, line))
        i += 1
    return tokens, macros


OPENERS = {"(": ")", "[": "]", "{": "}", "[[": "]]"}


def skip_group(tokens, i):
    """tokens[i] opens a bracket: returns the index just past its closing one."""
    depth = 0
    n = len(tokens)
    while i < n:
        t = tokens[i].text
        if t in ("(", "[", "{", "[["):
            depth += 2 if t == "[[" else 1
        elif t in (")", "]", "}", "]]"):
            depth -= 2 if t == "]]" else 1
            if depth <= 0:
                return i + 1
        i += 1
    return n


def drop_template_heads(stmt):
    """Removes leading `template <...>` heads and attributes; says whether there was one."""
    templated = False
    while stmt:
        if stmt[0].text == "template" and len(stmt) > 1 and stmt[1].text == "<":
            depth, j = 0, 1
            while j < len(stmt):
                t = stmt[j].text
                if t == "<":
                    depth += 1
                elif t == ">":
                    depth -= 1
                    if depth == 0:
                        break
                elif t == "(":
                    j = skip_group(stmt, j) - 1
                j += 1
            stmt = stmt[j + 1:]
            templated = True
        elif stmt[0].text == "[[":
            stmt = stmt[skip_group(stmt, 0):]
        else:
            break
    return stmt, templated


def name_before(stmt, end):
    """The identifier just before stmt[end] that is not qualified (`a::b` gives None)."""
    j = end - 1
    while j >= 0 and stmt[j].text in ("]", "[", "0"):
        j -= 1
    if j < 0 or not IDENT.fullmatch(stmt[j].text):
        return None
    if j > 0 and stmt[j - 1].text == "::":
        return None
    return stmt[j]


def first_top_level(stmt, wanted):
    """The index of the first token of stmt in wanted that lies outside brackets and template
    arguments, or -1."""
    depth = 0
    for j, t in enumerate(stmt):
        if depth == 0 and t.text in wanted:
            return j
        if t.text in ("(", "[", "{", "<"):
            if not (t.text == "<" and j > 0 and stmt[j - 1].text == "operator"):
                depth += 1
        elif t.text in (")", "]", "}", ">"):
            depth = max(depth - 1, 0)
    return -1


# GoogleTest finds a printer for a type of the tests by its name, in the type's namespace: the
# overloads of several test sources for their own types must keep it.
CUSTOMISATION_POINTS = {"PrintTo"}


class Definition:
    """Where and how a source defines a file-local name. Only an alias ("alias", text: the
    aliased type) or a using-declaration ("using", text: the name it brings) can be declared
    again without a clash, as the same alias of the same type or the same name.
    Functions of the same name clash whatever their parameters: in one translation unit the
    overloads of two sources can make a call ambiguous, or silently pick the other source's
    function for a better match."""
    __slots__ = ("line", "kind", "namespace", "text")

    def __init__(self, line, kind, namespace, text):
        self.line = line
        self.kind = kind
        self.namespace = namespace
        self.text = text

    def clashes_with(self, other, name):
        if self.kind != other.kind:
            return True
        if self.kind in ("alias", "using"):
            # The same text names the same type in the same namespace, or anywhere when it
            # starts from the global namespace or the standard library's; a using-declaration
            # names the namespace it takes the name from.
            anywhere = self.kind == "using" or self.text.startswith(("std ::", "::"))
            return self.text != other.text or (self.namespace != other.namespace and not anywhere)
        if self.kind == "function" and name in CUSTOMISATION_POINTS:
            return self.text == other.text
        return True


def joined(tokens):
    return " ".join(t.text for t in tokens)


BUILTIN_TYPES = {"int", "long", "short", "char", "float", "double", "bool", "unsigned", "signed",
                 "auto", "void", "wchar_t", "char8_t", "char16_t", "char32_t", "const", "volatile"}


def parameter_types(group):
    """The parameter types of a parenthesised parameter list, without the parameters' names and
    default arguments: `(const A& a, int n = 2)` gives "const A & , int"."""
    parameters, current, depth = [], [], 0
    for t in group[1:-1]:
        if t.text in ("(", "[", "{", "<"):
            depth += 1
        elif t.text in (")", "]", "}", ">"):
            depth -= 1
        if depth == 0 and t.text == ",":
            parameters.append(current)
            current = []
        else:
            current.append(t)
    parameters.append(current)
    types = []
    for parameter in parameters:
        words = [t.text for t in parameter]
        if "=" in words:
            words = words[:words.index("=")]
        while words and words[-1] == "]":  # an array's bounds
            words = words[:words.index("[")] if "[" in words else words[:-1]
        if len(words) > 1 and IDENT.fullmatch(words[-1]) and words[-1] not in BUILTIN_TYPES \
                and words[-2] != "::":
            words = words[:-1]
        types.append(" ".join(words))
    return " , ".join(types)


class Scanner:
    def __init__(self, tokens):
        self.tokens = tokens
        self.path = []  # the enclosing namespaces, "" for an anonymous one
        self.names = {}  # name -> [Definition]

    def add(self, token, name=None, kind="name", text=""):
        name = name or token.text
        self.names.setdefault(name, []).append(
            Definition(token.line, kind, "::".join(self.path), text))

    def scan(self):
        self.scope(0, anonymous=False)
        return self.names

    def scope(self, i, anonymous):
        """Reads the declarations of one namespace scope from tokens[i]; returns the index just
        past the scope's closing brace (or the end)."""
        tokens = self.tokens
        n = len(tokens)
        stmt = []
        while i < n:
            t = tokens[i].text
            if t == "}":
                return i + 1
            if t == ";":
                self.declaration(stmt, None, anonymous)
                stmt = []
                i += 1
                continue
            if t in ("(", "[", "[["):
                end = skip_group(tokens, i)
                stmt.extend(tokens[i:end])
                i = end
                continue
            if t == "{":
                words = [x.text for x in stmt]
                if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
                    inner = [w for w in words[words.index("namespace") + 1:] if IDENT.fullmatch(w)]
                    depth = len(self.path)
                    self.path.extend(inner or [""])
                    i = self.scope(i + 1, anonymous or not inner)
                    del self.path[depth:]
                    stmt = []
                    continue
                if words[:1] == ["extern"] and words[1:2] == ['""'] and len(words) == 2:
                    i = self.scope(i + 1, anonymous)
                    stmt = []
                    continue
                end = skip_group(tokens, i)
                body = tokens[i:end]
                ends_here = self.declaration(stmt, body, anonymous)
                i = end
                if ends_here:
                    stmt = []
                else:
                    # A class or an initialiser: the declaration goes on to its semicolon.
                    stmt = [Token("{}", body[0].line)]
                continue
            stmt.append(tokens[i])
            i += 1
        return n

    def declaration(self, stmt, body, anonymous):
        """Records the file-local names one declaration defines. body holds the braces that
        followed it (a class, enumeration, function body or initialiser), or None. Returns
        whether the declaration ends with that body (a function) rather than a semicolon."""
        if not stmt:
            return True
        if stmt[0].text == "{}":
            return True
        stmt, templated = drop_template_heads(stmt)
        if not stmt:
            return True
        words = [t.text for t in stmt]
        first = words[0]
        if first in ("static_assert", "namespace", "friend", "asm"):
            return body is not None
        if first == "using":
            if len(words) >= 3 and words[2] == "=" and IDENT.fullmatch(words[1]):
                self.add(stmt[1], kind="alias", text=joined(stmt[3:]))
            elif len(words) >= 3 and words[1] != "namespace" and words[-2] == "::" \
                    and IDENT.fullmatch(words[-1]):
                # A using-declaration brings the name into this namespace for the rest of the
                # translation unit.
                self.add(stmt[-1], kind="using", text=joined(stmt[1:]).lstrip(": "))
            return False
        if first == "typedef":
            if "(" in words:
                k = words.index("(")
                if k + 2 < len(words) and words[k + 1] == "*":
                    self.add(stmt[k + 2], kind="alias", text=joined(stmt[1:]))
            else:
                name = name_before(stmt, len(stmt))
                if name:
                    self.add(name, kind="alias", text=joined(stmt[1:-1]))
            return False
        if first in TEST_MACROS and len(words) >= 6 and words[1] == "(" and words[3] == ",":
            if anonymous:
                self.add(stmt[2], f"{words[2]}_{words[4]}_Test")
            return True
        declarator = first_top_level(stmt, {"(", "=", "{"})
        local = anonymous or "static" in words[:declarator if declarator >= 0 else len(words)]
        # A class, union or enumeration with a body.
        head = [w for w in words if w not in SPECIFIERS and w != "{}"]
        if head and head[0] in TYPE_KEYS and body is not None and words[-1] != "{}" \
                and "=" not in words and "(" not in words[:3]:
            k = 1
            if head[0] == "enum" and len(head) > 1 and head[1] in ("class", "struct"):
                k = 2
            rest = stmt[words.index(head[0]) + k:]
            while rest and rest[0].text in ("[[", "alignas"):
                rest = rest[skip_group(rest, 1 if rest[0].text == "alignas" else 0):]
            if rest and IDENT.fullmatch(rest[0].text) and not (len(rest) > 1 and rest[1].text == "::"):
                self.add(rest[0])
            if head[0] == "enum" and k == 1:
                self.enumerators(body)
            return False
        if head and head[0] in TYPE_KEYS and body is None and "{}" not in words:
            return False  # a forward declaration, or a variable of an elaborated type
        if "{}" in words:
            # A class defined in its declaration, then its variables: `struct {...} name;`.
            k = words.index("{}")
            name = name_before(stmt, len(stmt)) if k < len(stmt) - 1 else None
            if name and local:
                self.add(name)
            return False
        if "operator" in words:
            return body is not None and "=" not in words
        equals = first_top_level(stmt, {"="})
        paren = first_top_level(stmt, {"("})
        if paren >= 0 and (equals < 0 or paren < equals):
            name = name_before(stmt, paren)
            is_function = body is not None and (equals < 0)
            if name is None or (name.text.isupper() and len(name.text) > 1):
                return is_function  # a qualified definition or a macro's invocation
            if is_function:
                if local or templated or any(w in ("inline", "constexpr", "consteval") for w in words[:paren]):
                    self.add(name, kind="function",
                             text=parameter_types(stmt[paren:skip_group(stmt, paren)]))
                return True
            # A declaration of a function, or a variable built with parentheses.
            if local or "const" in words[:paren] or "constexpr" in words[:paren]:
                self.add(name)
            return False
        end = equals if equals >= 0 else len(stmt)
        if body is not None and equals < 0:
            end = len(stmt)
        name = name_before(stmt, end)
        if name is None or "extern" in words:
            return False
        if local or templated or "const" in words or "constexpr" in words or body is not None or equals >= 0:
            self.add(name)
        return False

    def enumerators(self, body):
        expect = True
        depth = 0
        for t in body[1:-1]:
            if t.text in ("(", "[", "{"):
                depth += 1
            elif t.text in (")", "]", "}"):
                depth -= 1
            elif depth == 0 and t.text == ",":
                expect = True
            elif depth == 0 and expect and IDENT.fullmatch(t.text):
                self.add(t)
                expect = False


def file_local_names(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    tokens, macros = tokenize(text)
    names = Scanner(tokens).scan()
    for macro, line in macros.items():
        names.setdefault(macro, []).append(Definition(line, "macro", "", ""))
    return names


def clashes(sources):
    """[(name, (path, line), (path, line))] for each name that two sources define, in the order
    of the sources and then of their lines."""
    seen = {}  # name -> [(path, Definition)]
    found = []
    for path in sources:
        names = file_local_names(path)
        for name in sorted(names, key=lambda name: names[name][0].line):
            earlier = seen.setdefault(name, [])
            hit = next(((other, theirs, mine) for other, theirs in earlier for mine in names[name]
                        if theirs.clashes_with(mine, name)), None)
            if hit:
                other, theirs, mine = hit
                found.append((name, (other, theirs.line), (path, mine.line)))
            earlier.extend((path, d) for d in names[name])
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--target", required=True)
    parser.add_argument("--stamp")
    parser.add_argument("--root", default=os.getcwd(), help="paths in messages are relative to it")
    parser.add_argument("sources", nargs="*")
    args = parser.parse_args(argv)

    def shown(where):
        return f"{os.path.relpath(where[0], args.root)}:{where[1]}"

    found = clashes(args.sources)
    for name, first, second in found:
        print(f"{shown(second)}: error: file-local name '{name}' is also defined in {shown(first)}; "
              f"both files are sources of {args.target}, whose unity build may compile them in one "
              f"translation unit: rename one of them", file=sys.stderr)
    if found:
        if args.stamp and os.path.exists(args.stamp):
            os.remove(args.stamp)
        return 1
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write(f"{len(args.sources)} sources checked\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
