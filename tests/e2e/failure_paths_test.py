#!/usr/bin/env python3
"""The real program when part of its start-up fails: a GPU renderer that cannot be made
falls back to the CPU back-end and the program runs as usual, leaving nothing behind.
(No display at all: no_display_test.py.)"""
import os
import tempfile
import time

import leftovers
import lumora_e2e as e2e


class GpuRendererThatCannotBeMade(e2e.ServerTest):
    def run_with_render_driver(self, driver):
        """Runs the program with SDL_RENDER_DRIVER=`driver` until walkers show, ends it with
        Escape; returns the back-end of every present."""
        with tempfile.TemporaryDirectory() as scratch:
            log = os.path.join(scratch, "presents")
            program = self.start(extra_env={"SDL_RENDER_DRIVER": driver, "LUMORA_TEST_PRESENT_LOG": log})
            program.find_window()
            e2e.wait_for(lambda: len(e2e.screenshot(self.server).lit_pixels()) > 50, "comets on the screen")
            # Running on, not just started: the loop keeps presenting.
            e2e.wait_for(lambda: len(e2e.presents(log)) > 10, "more than ten frames presented")
            e2e.run(["xdotool", "windowfocus", "--sync", program.window], env=self.server.env)
            asked = time.monotonic()
            program.key("Escape")
            self.assertEqual(program.wait_end(5), 0)
            self.assertLess(time.monotonic() - asked, 1.0)
            self.assertEqual(program.process.stderr.read(), "")
            leftovers.assert_nothing_left(self, self.server, {self.server.process.pid})
            return e2e.presents(log)

    def test_drivers_sdl_cannot_make_here_fall_back_to_the_cpu_back_end(self):
        # Real SDL driver names, not built into SDL on this system. (window_test.py shows
        # that the present log tells the back-ends apart: "opengl" presents as "gpu".)
        for driver in ("direct3d", "metal"):
            with self.subTest(driver=driver):
                drawn_by = self.run_with_render_driver(driver)
                self.assertGreater(len(drawn_by), 10)
                self.assertEqual(set(drawn_by), {"x11"})  # the CPU back-end's own X11 image


if __name__ == "__main__":
    e2e.main()
