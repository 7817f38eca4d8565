#pragma once
// Hands the skin's own controls (picture button, thumbnail grid, preview image,
// memo, shape and bevel) to the skin class lists, so that windows naming them build.
// Program mains and tests call it before they build a skin window; it may be called
// again.
void SupplySkinControls();
