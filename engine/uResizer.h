#pragma once
// Bringing a loaded project to the size it will be animated at.
#include <QSize>

class TProject;

// The size a picture of w x h takes for a requested W x H: with keepAspect the
// largest size of the picture's proportions that fits inside W x H (never below
// 1 x 1), else W x H itself.
QSize ResizeTarget(bool keepAspect, int w, int h, int W, int H);

// Resizes the project's picture (bilinear) and mask (nearest pixel, never blended)
// to W x H, or to the fitting size with keepAspect, and scales the size-dependent
// wave parameters: Amplitude with the width, Distortion with the height and each
// LoadedSpeeds entry with the area. Throws kv::Error when W or H is below 1, the
// project has no picture, its mask differs in size from the picture or the memory
// for the new bitmaps cannot be had; the project is then left exactly as it was.
void ResizeProject(bool keepAspect, TProject &project, int W, int H);
