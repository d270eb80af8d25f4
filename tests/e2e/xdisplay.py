"""An Xvfb display of its own and what a person would see on it: the program's top-level
windows (mapped or not, size, decorations) and screenshots read as RGB pixels."""

import os
import re
import subprocess
import time
from dataclasses import dataclass

TITLE_PATTERN = r"^The Corvel\.$"
SCREEN_SIZE = (1920, 1080)


def start_xvfb(log_path, attempts=3):
    """Starts Xvfb on a free display number (Xvfb picks it and writes it to a pipe). Many
    tests starting at once can race for a number; a start that loses is tried again."""
    for _ in range(attempts):
        proc, display = _try_xvfb(log_path)
        if display:
            return proc, display
        proc.wait()
    raise RuntimeError("Xvfb did not start; see " + log_path)


def _try_xvfb(log_path):
    read_end, write_end = os.pipe()
    log = open(log_path, "a")
    screen = "{}x{}x24".format(*SCREEN_SIZE)
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
         "-br", "-noreset"], pass_fds=[write_end], stdout=log, stderr=log,
        start_new_session=True)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                return proc, None
            number += chunk
    return proc, ":" + number.decode().strip()


@dataclass
class Window:
    id: int
    mapped: bool
    x: int
    y: int
    width: int
    height: int
    decorated: bool

    @property
    def size(self):
        return (self.width, self.height)


def _x(display, *cmd):
    env = dict(os.environ, DISPLAY=display)
    out = subprocess.run(list(cmd), env=env, capture_output=True, text=True)
    return out.stdout


def _window(display, wid):
    info = _x(display, "xwininfo", "-id", str(wid))
    if "Map State" not in info:
        return None
    field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
    hints = _x(display, "xprop", "-id", str(wid), "_MOTIF_WM_HINTS")
    # Motif hints: flags, functions, decorations, ...; flag 2 says the decorations field counts.
    numbers = [int(n, 16) for n in re.findall(r"0x[0-9a-fA-F]+", hints)]
    undecorated = len(numbers) >= 3 and numbers[0] & 2 and numbers[2] == 0
    return Window(id=wid, mapped="IsViewable" in info, x=field("Absolute upper-left X"),
                  y=field("Absolute upper-left Y"), width=field("Width"),
                  height=field("Height"), decorated=not undecorated)


def windows(display, only_mapped=False):
    """The top-level windows titled like the program's, mapped or not."""
    cmd = ["xdotool", "search"] + (["--onlyvisible"] if only_mapped else []) + ["--name",
                                                                                 TITLE_PATTERN]
    ids = [int(line) for line in _x(display, *cmd).split()]
    found = [_window(display, wid) for wid in ids]
    return [w for w in found if w is not None and (w.mapped or not only_mapped)]


def mapped_windows(display):
    return windows(display, only_mapped=True)


def wait_for(predicate, timeout, interval=0.02):
    """Polls until predicate() gives a true value; returns (value, monotonic time seen)."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        now = time.monotonic()
        if value:
            return value, now
        if now > deadline:
            return None, now
        time.sleep(interval)


def window_of_size(display, size):
    return next((w for w in mapped_windows(display) if w.size == size), None)


@dataclass
class Image:
    width: int
    height: int
    rgb: bytes

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def share_of(self, colour, tolerance=6):
        """The share of pixels within tolerance of the colour, 0.0 to 1.0 (every 2nd pixel)."""
        return 2 * self.count_of(colour, tolerance, step=2) / (self.width * self.height)

    def count_of(self, colour, tolerance=6, step=1):
        r, g, b = colour
        data, count = self.rgb, 0
        for i in range(0, len(data), 3 * step):
            if (abs(data[i] - r) <= tolerance and abs(data[i + 1] - g) <= tolerance
                    and abs(data[i + 2] - b) <= tolerance):
                count += 1
        return count


def screenshot(display, window=None, save_as=None):
    """Grabs the screen (or one window) as PPM through ImageMagick's import."""
    target = str(window.id) if window else "root"
    env = dict(os.environ, DISPLAY=display)
    # import waits for a click to choose a window when the one named is gone: never wait long.
    ppm = subprocess.run(["import", "-window", target, "-depth", "8", "ppm:-"], env=env,
                         capture_output=True, check=True, timeout=30).stdout
    if save_as:
        with open(save_as, "wb") as f:
            f.write(ppm)
    return parse_ppm(ppm)


def parse_ppm(data):
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + 3 * width * height]
    return Image(width, height, pixels)


def click(display, window, x, y):
    """A real pointer click at window-relative coordinates."""
    _x(display, "xdotool", "mousemove", "--window", str(window.id), str(x), str(y), "click", "1")


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))
