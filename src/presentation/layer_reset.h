// The presentation layer's state back to program load, in one place: a
// module of this layer that adds a global adds its reset to
// ResetPresentationLayer, and one whose state holds kit objects lets go of
// them in ReleasePresentationKitObjects.
#pragma once

// Before the kit's reset: the graphic cache's images and the pictures' file
// and cut images.
void ReleasePresentationKitObjects();
// After the kit's reset: the missing-font report, the text-code counter, the
// screen mask, the font table (it names kit fonts and images, which the kit's
// reset dropped), then the screen record, linked to the variable store again,
// and the picture list.
void ResetPresentationLayer();
