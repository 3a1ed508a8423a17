"""The pictures of the example scripts: panels of facies that draw every cell with the same
number of pixels, so that the bodies of a training image and of a realization look alike, each
under its title, and a legend of the facies colours below them. Needs matplotlib."""


def figure_at_one_scale(rows, cell_px, colours, names, dpi=120, title_pt=11):
    """A matplotlib figure of rows of panels; each panel (image, title) is a 2-D array of facies
    codes 0, 1, ... (rows are y, drawn upwards) given cell_px x cell_px pixels per cell, under a
    title of title_pt points (lines separated by "\\n"); facies k is drawn in colours[k] and
    named names[k] in the legend. Gives the figure and its axes, row after row; save it with
    the same dpi."""
    import matplotlib.pyplot as plt
    from matplotlib.colors import ListedColormap
    from matplotlib.patches import Patch

    fig = plt.figure(dpi=dpi)
    renderer = fig.canvas.get_renderer()
    gap, margin, title_pad = 24, 12, 6  # pixels

    def title_size(text):
        probe = fig.text(0, 0, text, fontsize=title_pt)
        box = probe.get_window_extent(renderer)
        probe.remove()
        return box.width, box.height

    # each panel takes a slot as wide as its image or its title, whichever is wider
    layout = []
    for row in rows:
        slots = []
        for image, title in row:
            ny, nx = image.shape
            tw, th = title_size(title)
            slots.append((nx * cell_px, ny * cell_px, max(nx * cell_px, tw), th))
        layout.append(slots)
    row_widths = [sum(s[2] for s in slots) + gap * (len(slots) - 1) for slots in layout]
    row_heights = [max(s[1] + s[3] + title_pad for s in slots) for slots in layout]
    legend_height = 2.5 * title_pt * dpi / 72.0
    width = max(row_widths) + 2 * margin
    height = sum(row_heights) + gap * (len(rows) - 1) + legend_height + 2 * margin
    fig.set_size_inches(width / dpi, height / dpi)

    cmap = ListedColormap(colours)
    axes = []
    top = height - margin
    for row, slots, row_width, row_height in zip(rows, layout, row_widths, row_heights):
        x = (width - row_width) / 2.0
        bottom = top - row_height  # the images of a row stand on one line
        for (image, title), (w, h, slot, _) in zip(row, slots):
            ax = fig.add_axes([(x + (slot - w) / 2.0) / width, bottom / height, w / width, h / height])
            ax.imshow(image, origin="lower", cmap=cmap, vmin=0, vmax=len(colours) - 1, interpolation="nearest",
                      aspect="auto")
            ax.set_title(title, fontsize=title_pt, pad=title_pad * 72.0 / dpi)
            ax.set_xticks([])
            ax.set_yticks([])
            axes.append(ax)
            x += slot + gap
        top = bottom - gap
    fig.legend(handles=[Patch(facecolor=c, edgecolor="black", linewidth=0.5, label=n) for c, n in zip(colours, names)],
               loc="lower center", ncol=len(names), fontsize=title_pt, frameon=False)
    return fig, axes


def mark_data(ax, xs, ys, facies, colours, diameter_px, dpi=120):
    """Draws data at cells (xs, ys) of a panel as round markers of diameter_px pixels in their
    facies colour with a dark outline: where the realization honours a datum, the marker's
    fill merges with the cell under it."""
    from matplotlib.colors import ListedColormap

    limits = ax.get_xlim(), ax.get_ylim()
    size = diameter_px * 72.0 / dpi  # in points
    ax.scatter(xs, ys, c=facies, cmap=ListedColormap(colours), vmin=0, vmax=len(colours) - 1, s=size * size,
               marker="o", edgecolors="black", linewidths=0.6)
    ax.set_xlim(limits[0])
    ax.set_ylim(limits[1])
