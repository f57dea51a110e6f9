"""Helpers shared by the data set's generators: writing files, XML text, frame data."""
import os
import struct
from xml.sax.saxutils import quoteattr


def write_bytes(root, rel, data):
    """Writes the file below the tree's root, making its folders."""
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def write_text(root, rel, text):
    """UTF-8 with a byte-order mark (the readers take it) and CR-LF line ends."""
    data = "\ufeff" + text.replace("\r\n", "\n").replace("\n", "\r\n")
    return write_bytes(root, rel, data.encode("utf-8"))


class Element:
    """A small XML tree written with sorted children kept in insertion order."""

    def __init__(self, tag, **attrs):
        self.name = tag
        self.attrs = dict(attrs)
        self.children = []
        self.text = None

    def child(self, tag, **attrs):
        """The child of that name (made when new); attributes are added to it."""
        for c in self.children:
            if c.name == tag:
                c.attrs.update(attrs)
                return c
        c = Element(tag, **attrs)
        self.children.append(c)
        return c

    def add(self, tag, **attrs):
        """A new child even when one of that name exists."""
        c = Element(tag, **attrs)
        self.children.append(c)
        return c

    def at(self, node_path, **attrs):
        """The element at a '/'-separated path below this one, made as needed."""
        node = self
        for part in node_path.split("/"):
            if part:
                node = node.child(part)
        node.attrs.update(attrs)
        return node

    def render(self, indent=0):
        pad = "  " * indent
        attrs = "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in self.attrs.items())
        if not self.children and self.text is None:
            return "%s<%s%s/>\n" % (pad, self.name, attrs)
        out = "%s<%s%s>" % (pad, self.name, attrs)
        if self.text is not None:
            from xml.sax.saxutils import escape
            return out + escape(self.text) + "</%s>\n" % self.name
        out += "\n"
        for c in self.children:
            out += c.render(indent + 1)
        return out + "%s</%s>\n" % (pad, self.name)


def xml_document(root):
    return '<?xml version="1.0" encoding="utf-8"?>\n' + root.render()


def frame_data(frames, size):
    """A frame-data file: the stream header, the frames (left, top, right, bottom, offset x,
    offset y) behind the escaped count, and the frame size."""
    out = b"vorna::io::Stream" + struct.pack("<i", 2) + b"\0"
    out += struct.pack("<i", -2) + struct.pack("<i", len(frames))
    for frame in frames:
        out += b"\0" + struct.pack("<6i", *frame)
    return out + struct.pack("<2i", *size)


def strip_frames(count, width, height):
    """Frames of a horizontal strip of equal cells."""
    return [(i * width, 0, (i + 1) * width, height, 0, 0) for i in range(count)]
