// The program never calls these from outside the list: tests read the page it remembers and the layout it takes.
#pragma once

// The page the list opens on next (it remembers where it was left).
int RememberedPictureListPage();

// The list's layout for the screen in force: the line unit, entries per page
// and the thumbnail's scale (each at least 1).
struct PictureListLayout {
  int lineUnit = 10;
  int perPage = 1;
  int thumbnailScale = 1;
};
PictureListLayout CurrentPictureListLayout();
