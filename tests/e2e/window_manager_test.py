#!/usr/bin/env python3
"""The real program under a window manager that frames its windows (openbox): the client
area still lands at (32, 32), the manager offers move and close but no maximise or
resize, and its close (Alt+F4, or a close request through the manager) ends
the program with status 0."""
import time

import lumora_e2e as e2e
from lumora_e2e import CLIENT_HEIGHT, CLIENT_LEFT, CLIENT_TOP, CLIENT_WIDTH


class UnderAWindowManager(e2e.ServerTest):
    window_manager = True

    def setUp(self):
        super().setUp()
        self.program = self.start()
        self.program.find_window()
        # The manager frames and places the window after it is mapped.
        e2e.wait_for(lambda: "_NET_FRAME_EXTENTS(CARDINAL)" in self.program.xprop("_NET_FRAME_EXTENTS"),
                     "openbox to frame the window")
        time.sleep(0.3)

    def test_client_area_is_at_32_32_inside_a_frame(self):
        extents = self.program.xprop("_NET_FRAME_EXTENTS").split("=")[1]
        left, right, top, bottom = (int(v) for v in extents.split(","))
        self.assertGreater(top, 0, "openbox should draw a title bar")
        self.assertEqual(e2e.client_geometry(self.server, self.program.window),
                         (CLIENT_LEFT, CLIENT_TOP, CLIENT_WIDTH, CLIENT_HEIGHT))

    def test_manager_offers_move_and_close_but_no_maximise_or_resize(self):
        # (openbox keeps minimising for every window whatever its hints ask.)
        actions = self.program.xprop("_NET_WM_ALLOWED_ACTIONS")
        self.assertIn("_NET_WM_ACTION_MOVE", actions)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        for refused in ("_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"):
            self.assertNotIn(refused, actions)

    def test_resize_requests_leave_the_size_alone(self):
        e2e.run(["xdotool", "windowsize", self.program.window, "1000", "700"], env=self.server.env)
        time.sleep(0.5)
        self.assertEqual(e2e.client_geometry(self.server, self.program.window)[2:], (CLIENT_WIDTH, CLIENT_HEIGHT))

    def test_alt_f4_ends_it_with_status_0(self):
        e2e.run(["xdotool", "windowactivate", "--sync", self.program.window], env=self.server.env)
        self.program.key("alt+F4")
        self.assertEqual(self.program.wait_end(5), 0)

    def test_close_through_the_manager_ends_it_with_status_0(self):
        # wmctrl asks openbox to close the window; openbox sends WM_DELETE_WINDOW.
        e2e.run(["wmctrl", "-i", "-c", self.program.window], env=self.server.env)
        self.assertEqual(self.program.wait_end(5), 0)


if __name__ == "__main__":
    e2e.main()
