#!/usr/bin/env python3
"""Plays the real game in a real X window (run it under xvfb-run) with
xdotool: title, a game with shots, the pause and back, leaving to the chart,
back to the title and Quit. Checks what the game prints and how it ends, and
keeps its own screenshots (key r) of the title, the battle and the chart as
PNG files in the output directory.

usage: play_through.py GAME_BINARY DATA_DIR OUTPUT_DIR [--whole-game]

With --whole-game it plays a game to its end at 180 s instead: the result,
the name entry (over a chart that any result enters) and the saved chart.
"""
import errno
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

GAME, DATA, OUT = (os.path.abspath(a) for a in sys.argv[1:4])
WHOLE_GAME = "--whole-game" in sys.argv[4:]

# Menu geometry of the game: entries from row 230, 40 apart, 25 high.
ENTRY_Y = lambda i: 230 + 40 * i + 12
IMAGES = ["ground", "particles", "crater", "small_crater", "units", "trees", "shots", "ammo",
          "logo", "icons", "cursors", "gun", "ft_red", "ft_red", "ft_yellow", "ft_red14", "ft_neon"]
SOUNDS = ["expl1", "expl2", "expl3", "autocannon", "gunfire", "scream1", "scream2", "click",
          "highlight"]

failures = []
# The exit status CTest takes for "skipped" (SKIP_RETURN_CODE in cmake/e2e.cmake).
SKIPPED = 77


class CannotStart(Exception):
    """The game binary is not for this machine: a cross build's, with no
    binfmt_misc to hand it to an emulator."""


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=10).stdout


def hold(key, seconds):
    """Holds a key for several frames: a quick tap can fall between polls."""
    xdo("keydown", key)
    time.sleep(seconds)
    xdo("keyup", key)


QUANT = bytes(v & 0xF8 for v in range(256))  # what a 16-bit picture keeps of a channel


def load_cursor_frames():
    """The crosshair's four square frames side by side in the game's
    cursors.bmp (24-bit); black is see-through. Each frame: its size, its
    opaque pixels (dx, dy, quantised RGB) and its longest row of them, the
    part looked for first."""
    b = open(os.path.join(DATA, "gfx", "cursors.bmp"), "rb").read()
    offset = struct.unpack_from("<I", b, 10)[0]
    w, h = struct.unpack_from("<ii", b, 18)
    stride = (w * 3 + 3) & ~3
    frames = []
    for f in range(4):
        pixels, best = [], (0, 0, 0)  # (length, dx, dy)
        for y in range(h):
            row = b[offset + (h - 1 - y) * stride:]
            run = 0
            for x in range(h):
                bl, g, r = row[(f * h + x) * 3:(f * h + x) * 3 + 3]
                if r or g or bl:
                    pixels.append((x, y, bytes((r, g, bl)).translate(QUANT)))
                    run += 1
                    if run > best[0]:
                        best = (run, x - run + 1, y)
                else:
                    run = 0
        length, ax, ay = best
        anchor = b"".join(c for (x, y, c) in pixels if y == ay and ax <= x < ax + length)
        frames.append((pixels, ax, ay, anchor))
    return h, frames


CURSOR_SIZE, CURSOR_FRAMES = None, None


def screen_picture():
    out = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True,
                         timeout=20).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", out)
    if not m:
        return None
    return int(m.group(1)), int(m.group(2)), out[m.end():].translate(QUANT)


def pointer():
    """Where the crosshair's centre is, found by its pixels in a picture of
    the screen: the game leaves X's pointer to the player."""
    global CURSOR_SIZE, CURSOR_FRAMES
    if CURSOR_FRAMES is None:
        CURSOR_SIZE, CURSOR_FRAMES = load_cursor_frames()
    pic = screen_picture()
    if pic is None:
        return None
    w, h, q = pic
    for pixels, ax, ay, anchor in CURSOR_FRAMES:
        at = q.find(anchor)
        while at >= 0:
            if at % 3 == 0:
                sx, sy = (at // 3) % w, (at // 3) // w
                left, top = sx - ax, sy - ay
                if sx + len(anchor) // 3 <= w and all(
                        0 <= left + x < w and 0 <= top + y < h and
                        q[((top + y) * w + left + x) * 3:((top + y) * w + left + x) * 3 + 3] == c
                        for (x, y, c) in pixels):
                    return (left + CURSOR_SIZE // 2, top + CURSOR_SIZE // 2)
            at = q.find(anchor, at + 1)
    return None


def move_to(x, y, pos):
    """Moves the crosshair with the arrow keys, one axis after the other:
    held for about the time the distance takes at 5 pixels a frame and 60
    frames a second, then looked for again, so that a slower frame rate only
    costs another round."""
    now = pointer()
    if now is None:
        # Off the screen at the start (it begins at 0, 0): bring it on.
        xdo("keydown", "Right", "Down")
        time.sleep(0.2)
        xdo("keyup", "Right", "Down")
        now = pointer()
        if now is None:
            return pos
    for axis, target, less, more in ((0, x, "Left", "Right"), (1, y, "Up", "Down")):
        for _ in range(12):
            distance = abs(now[axis] - target)
            if distance <= 3:
                break
            key = more if now[axis] < target else less
            # Never past the target: a little short, at most the whole way.
            hold(key, max(0.01, distance / 300.0 - 0.03))
            time.sleep(0.06)
            found = pointer()
            if found is None:
                return now
            now = found
    return now


class Game:
    def __init__(self, cwd, env):
        try:
            self.proc = subprocess.Popen([GAME], cwd=cwd, env=env, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, text=True)
        except OSError as e:
            if e.errno == errno.ENOEXEC:
                raise CannotStart(str(e)) from e
            raise
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))


def newest_screenshot(cwd, before):
    shots = [f for f in os.listdir(cwd) if re.fullmatch(r"screenshot\d+\.bmp", f)]
    shots = [f for f in shots if f not in before]
    if not shots:
        return None
    return max(shots, key=lambda f: int(re.search(r"\d+", f).group()))


def screenshot(cwd, name):
    """Key r saves the screen into the working directory (one file per frame
    while held); the last of them becomes OUT/name.png."""
    before = set(os.listdir(cwd))
    hold("r", 0.05)
    time.sleep(0.2)
    shot = newest_screenshot(cwd, before)
    check(shot is not None, f"screenshot for {name} saved")
    if shot:
        subprocess.run(["convert", os.path.join(cwd, shot), os.path.join(OUT, name + ".png")],
                       check=True)
    return shot


def capture(name):
    """The X screen itself, for screens on which the game reads no keys."""
    subprocess.run(["import", "-window", "root", os.path.join(OUT, name + ".png")], check=True)


def distinct_colours(png):
    out = subprocess.run(["convert", png, "-format", "%k", "info:"], capture_output=True,
                         text=True).stdout
    return int(out.strip() or 0)


def main():
    os.makedirs(OUT, exist_ok=True)
    root = tempfile.mkdtemp(prefix="kestrin-e2e-")
    try:
        run(root)
    except CannotStart as e:
        print(f"skipped: the game cannot start on this machine ({e})")
        return SKIPPED
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("all checks passed")
    return 0


def short_visit(cwd, pos):
    """Shots, the pause and back, leaving early to the chart, then Quit."""
    # A large grenade into the trees on the left, so that they burn; then at
    # the middle of the field: large grenades with x, small with a.
    pos = move_to(95, 125, pos)
    hold("x", 0.3)
    pos = move_to(400, 300, pos)
    hold("x", 1.2)
    hold("a", 0.3)
    time.sleep(0.15)
    screenshot(cwd, "battle")
    hold("x", 0.6)
    time.sleep(0.4)

    hold("p", 0.1)  # START: the pause menu
    time.sleep(0.7)
    screenshot(cwd, "pause")
    pos = move_to(320, ENTRY_Y(0), pos)  # "Resume Game"
    hold("x", 0.1)
    time.sleep(0.3)
    hold("a", 0.3)  # playing again
    time.sleep(0.7)

    hold("Escape", 0.1)  # leave the game: fades to the chart
    time.sleep(1.8)
    screenshot(cwd, "chart")
    hold("Escape", 0.1)  # back to the title
    time.sleep(0.8)
    pos = move_to(320, ENTRY_Y(4), pos)  # "Quit"
    hold("x", 0.1)



def whole_game(cwd, home, pos):
    """Fires all game long; at the end signs as "Ace" and leaves."""
    start = time.time()
    targets = [(300, 120), (420, 360), (520, 200), (360, 260), (560, 420), (460, 80)]
    n = 0
    while time.time() - start < 176:
        pos = move_to(*targets[n % len(targets)], pos)
        hold("x", 0.6)
        n += 1
        if n % 6 == 0:
            hold("y", 0.1)  # reload
    time.sleep(max(0.0, start + 183 - time.time()))  # the time is up; the fades
    capture("result")
    for _ in range(10):
        hold("BackSpace", 0.05)
    xdo("type", "--delay", "150", "Ace")
    time.sleep(0.3)
    capture("signed")
    hold("Return", 0.1)
    time.sleep(1.0)
    screenshot(cwd, "chart_after_game")
    chart = open(os.path.join(home, ".kestrin.hscr")).read().split("\n")
    check(chart[0] == "Ace", f"the new name tops the chart ({chart[:2]})")
    hold("Escape", 0.1)  # back to the title
    time.sleep(0.8)
    hold("Escape", 0.1)  # and quit


def run(root):
    # The game runs in a directory of its own that borrows the data, so its
    # screenshots stay out of the build.
    cwd = os.path.join(root, "run")
    home = os.path.join(root, "home")
    os.makedirs(cwd)
    os.makedirs(home)
    for sub in ("gfx", "sounds"):
        os.symlink(os.path.join(DATA, sub), os.path.join(cwd, sub))
    if WHOLE_GAME:
        # Any result enters this chart, so the name entry is always reached.
        with open(os.path.join(home, ".kestrin.hscr"), "w") as f:
            f.write("".join(f"nobody\n{-1000 - i}\n" for i in range(10)))
    env = dict(os.environ, HOME=home, SDL_AUDIODRIVER="dummy")
    # In a sanitizer build: the X library's own lifetime allocations are not leaks of ours.
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "suppressions=" + supp,
                                                  "print_suppressions=0"]))
    env.pop("SDL_VIDEODRIVER", None)

    game = Game(cwd, env)
    win = subprocess.run(["xdotool", "search", "--sync", "--name", "QKestrin"], capture_output=True,
                         text=True, timeout=30).stdout.split()
    check(bool(win), "the window is there, captioned QKestrin")
    if not win:
        game.proc.kill()
        return
    xdo("windowmove", win[0], "0", "0")
    xdo("mousemove", "5", "5")
    xdo("windowfocus", win[0])
    time.sleep(1.5)  # a live field behind the title

    pos = (0, 0)
    screenshot(cwd, "title")

    # "Enter Shooting Range" is the first entry.
    pos = move_to(320, ENTRY_Y(0), pos)
    check(pos is not None and abs(pos[1] - ENTRY_Y(0)) <= 12, f"crosshair on the first entry ({pos})")
    hold("x", 0.1)
    time.sleep(1.5)  # the two fades
    if WHOLE_GAME:
        whole_game(cwd, home, pos)
    else:
        short_visit(cwd, pos)

    try:
        status = game.proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        game.proc.kill()
        status = game.proc.wait()
    game.reader.join(timeout=5)
    err = game.proc.stderr.read()
    out = game.lines
    with open(os.path.join(OUT, "stdout.txt"), "w") as f:
        f.write("\n".join(out) + "\n")
    with open(os.path.join(OUT, "stderr.txt"), "w") as f:
        f.write(err)

    check(status == 0, f"exit status 0 (got {status})")
    check(err == "", f"nothing on standard error ({err[:200]!r})")
    check(bool(out) and out[0] == "KESTRIN v1.0.2", "the banner is the first line")
    check(len(out) > 4 and out[3] == "---", "the credit lines with their dashes")
    text = "\n".join(out)
    for name in IMAGES:
        check(f"loading ./gfx/{name}.bmp ... ok" in out, f"resource line of {name}.bmp")
    for name in SOUNDS:
        check(f"loading ./sounds/{name}.wav ... ok" in out, f"resource line of {name}.wav")
    check(out.count("creating 640x480 bitmap ... ok") == 2, "the two created bitmaps")
    m = re.search(r"^Time: (\d+\.\d\d), Frames: (\d+)$", text, re.M)
    check(m is not None and int(m.group(2)) > 0, "the frame statistics")
    f = re.search(r"^FPS: (\d+\.\d\d)$", text, re.M)
    check(f is not None, "the frame rate line")
    if f:
        fps = float(f.group(1))
        print(f"      frame rate {fps}")
        check(30 <= fps <= 62, "the desktop paces to about 60 frames per second")
    check(out[-3:] == ["19 images deleted", "5 fonts deleted", "9 sounds deleted"],
          f"the counters 19/5/9 last ({out[-3:]})")
    if not WHOLE_GAME:
        check(not os.path.exists(os.path.join(home, ".kestrin.hscr")),
              "a game left early saved no chart")

    names = ("title", "result", "signed", "chart_after_game") if WHOLE_GAME else \
        ("title", "battle", "pause", "chart")
    pictures = {n: os.path.join(OUT, n + ".png") for n in names}
    colours = {n: distinct_colours(p) for n, p in pictures.items() if os.path.exists(p)}
    for n, c in colours.items():
        check(c > 50, f"{n}.png is a real picture ({c} colours)")


if __name__ == "__main__":
    sys.exit(main())
