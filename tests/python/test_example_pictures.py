"""The picture helpers of the example scripts: every panel draws a cell with the same number of
pixels whatever its image's size, no title runs into its neighbour's, the legend names every
facies, and data markers leave the panel's extent as it was."""
import numpy as np
import pytest

from tovrik_helpers import load_example

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")


def boxes_overlap(a, b):
    return a.x0 < b.x1 and b.x0 < a.x1 and a.y0 < b.y1 and b.y0 < a.y1


@pytest.mark.parametrize("rows, cell_px", [
    # a large image beside small ones, titles wider than their images
    ([[(np.zeros((50, 50)), "a training image, 50 x 50"),
       (np.ones((20, 30)), "a realization with a long title\nof two lines"),
       (np.full((10, 6), 2.0), "a narrow slice with a wide title")]], 3),
    # rows of different widths, one panel alone on a row
    ([[(np.zeros((8, 60)), "wide")],
      [(np.ones((12, 10)), "x-y"), (np.zeros((6, 10)), "x-z"), (np.ones((6, 7)), "y-z")]], 5),
])
def test_panels_share_one_cell_size_and_their_titles_stay_apart(rows, cell_px):
    import matplotlib.pyplot as plt

    pictures = load_example("example_pictures")
    names = ("background", "channel", "levee")
    fig, axes = pictures.figure_at_one_scale(rows, cell_px, ("#e8dcb5", "#2b6cb0", "#9c6b30"), names, dpi=100)
    try:
        panels = [p for row in rows for p in row]
        assert len(axes) == len(panels)
        fig.canvas.draw()
        renderer = fig.canvas.get_renderer()
        for ax, (image, _) in zip(axes, panels):
            box = ax.get_window_extent(renderer)
            ny, nx = image.shape
            assert box.width / nx == pytest.approx(cell_px, abs=0.5 / nx)
            assert box.height / ny == pytest.approx(cell_px, abs=0.5 / ny)
        titles = [ax.title.get_window_extent(renderer) for ax in axes]
        frames = [ax.get_window_extent(renderer) for ax in axes]
        figure = fig.bbox
        for i, title in enumerate(titles):
            assert figure.x0 <= title.x0 and title.x1 <= figure.x1 and title.y1 <= figure.y1
            for j in range(len(axes)):
                if j != i:
                    assert not boxes_overlap(title, titles[j]), (i, j)
                    assert not boxes_overlap(title, frames[j]), (i, j)
        legend = [t.get_text() for t in fig.legends[0].get_texts()]
        assert legend == list(names)
    finally:
        plt.close(fig)


def test_data_markers_keep_the_extent_of_the_panel():
    import matplotlib.pyplot as plt

    pictures = load_example("example_pictures")
    colours = ("#8a8f98", "#e3c16f")
    fig, axes = pictures.figure_at_one_scale([[(np.zeros((6, 8)), "slice")]], 10, colours, ("shale", "sand"))
    try:
        before = axes[0].get_xlim(), axes[0].get_ylim()
        # markers on the border cells and one beyond them
        pictures.mark_data(axes[0], [0, 7, 9], [0, 5, 7], [1, 0, 1], colours, 8)
        assert (axes[0].get_xlim(), axes[0].get_ylim()) == before
    finally:
        plt.close(fig)
