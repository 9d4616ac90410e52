"""How near a picture drawn by the graphics card must be to lumora-render's of the same
frame: the tolerance the native GPU back-end is held to against the CPU back-end
(tests/gfx/backend_agreement_test.cpp). Each channel value may differ by 2 levels for
every sprite drawn over its pixel (at least one), since each draw rounds on its own, and by
0.3 levels on average. The sprites drawn in a frame are its live trail points, which
lumora-render's trace and counts give."""
import csv
import math

LEVELS_PER_DRAW = 2
MEAN_DIFFERENCE = 0.3
SCENE_WIDTH, SCENE_HEIGHT = 800, 600
# A trail point's sprite is 16 scene pixels across at its handle, the middle, drawn at a
# scale of 4 at most.
SPRITE_REACH = 16 * 4 / 2


def drawn_points(trace_path, counts_path, frame):
    """The scene positions of the trail points drawn in `frame`: the newest of the points
    made up to then, as many as the counts say were drawn (all live equally long, so the
    oldest go first)."""
    with open(counts_path, newline="") as f:
        drawn = next(int(row["drawn"]) for row in csv.DictReader(f) if int(row["frame"]) == frame)
    with open(trace_path, newline="") as f:
        made = [(float(row["x"]), float(row["y"])) for row in csv.DictReader(f) if int(row["frame"]) <= frame]
    return made[len(made) - drawn:] if drawn else []


def fitted_view(width, height):
    """The scene's scale and its top-left corner in a width x height picture, as
    gfx::FitView places it: the largest scale that fits, centred on whole pixels."""
    scale = min(width / SCENE_WIDTH, height / SCENE_HEIGHT)
    shown_width = min(max(int(math.floor(SCENE_WIDTH * scale + 0.5)), 1), width)
    shown_height = min(max(int(math.floor(SCENE_HEIGHT * scale + 0.5)), 1), height)
    return scale, (width - shown_width) // 2, (height - shown_height) // 2


class Difference:
    """Two RGB pictures of one size compared, channel value by channel value."""

    def __init__(self, picture, expected, width, height, points):
        if len(picture) != len(expected) or len(picture) != width * height * 3:
            raise ValueError(f"{len(picture)} bytes against {len(expected)} for {width} x {height}")
        self.largest = 0
        total = 0
        differing_pixels = set()
        over_one_draw = []  # channel values past what a single draw allows
        for i, (a, b) in enumerate(zip(picture, expected)):
            delta = a - b if a > b else b - a
            if delta == 0:
                continue
            total += delta
            differing_pixels.add(i // 3)
            if delta > self.largest:
                self.largest = delta
            if delta > LEVELS_PER_DRAW:
                over_one_draw.append((i // 3, delta))
        self.mean = total / len(picture)
        self.share_differing = len(differing_pixels) / (width * height)
        # Only those few need the count of the sprites over their pixel.
        scale, left, top = fitted_view(width, height)
        reach = SPRITE_REACH * scale
        squares = [(left + x * scale - reach, top + y * scale - reach, left + x * scale + reach,
                    top + y * scale + reach) for x, y in points]
        self.beyond_allowance = []
        for pixel, delta in over_one_draw:
            x, y = pixel % width, pixel // width
            # A sprite's square, grown by a pixel, as the native test counts them.
            draws = sum(1 for x0, y0, x1, y1 in squares
                        if math.floor(x0) - 1 <= x <= math.ceil(x1) + 1 and math.floor(y0) - 1 <= y <= math.ceil(y1) + 1)
            if delta > LEVELS_PER_DRAW * max(1, draws):
                self.beyond_allowance.append((x, y, delta, draws))

    def within_tolerance(self):
        return not self.beyond_allowance and self.mean <= MEAN_DIFFERENCE

    def __str__(self):
        text = (f"largest {self.largest}, mean {self.mean:.4f}, "
                f"{100 * self.share_differing:.2f} % of pixels differing")
        if self.beyond_allowance:
            x, y, delta, draws = self.beyond_allowance[0]
            text += (f"; {len(self.beyond_allowance)} values beyond {LEVELS_PER_DRAW} levels a draw, first at "
                     f"({x}, {y}): {delta} levels over {draws} draws")
        return text
