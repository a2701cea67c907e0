// Rich text: one token text (presentation/text_tokens.h) with what it takes to
// reveal it character by character, lay it out and draw it. The message and
// choice windows own one each, and every string picture embeds one.
//
// The owner sets `sourceText` and the origin; each frame it calls StepReveal,
// watches IsFullyShown, `stoppedAtWait` and `autoClose`, and calls Draw. A new
// text is measured (Measure) before it is drawn: the per-line lists that the
// measuring fills give the alignment of the drawing.
//
// Units: game units are the game's own pixels; drawing units are game units
// times resolutionFactor / 2. The pen is in drawing units. Reveal units: a
// single-byte character costs 1, any multi-byte character 2; token bytes cost
// nothing (they are counted in `hiddenBytes` as the pass passes them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Game_RichText {
 public:
  // The defaults below; also sets the kit's default font style and thickness.
  Game_RichText();

  std::string text;            // the working copy the pass reads
  std::string sourceText;      // set by the owner
  std::string lastSourceText;  // the source text at the last reset
  float originX = 0.0f, originY = 0.0f;
  int penX = 0, penY = 0;
  int line = 0;
  int readPosition = 0;
  int colorIndex = 0;
  int fontSize = 24;
  int edgeThickness = 0;
  double revealSpeed = 240.0;  // reveal units per 30 frame steps
  double revealPosition = 0.0;
  double previousRevealPosition = 0.0;
  uint8_t instant = 0;  // set by the owner: a reset shows the whole text
  std::vector<int> lineWidths;     // game units
  std::vector<int> lineTops;       // game units
  std::vector<int> lineHeights;    // game units
  std::vector<int> lineRawWidths;  // drawing units, for alignment
  int fontType = 0;
  uint8_t choiceMode = 0;
  uint8_t stoppedAtWait = 0;
  uint8_t autoClose = 0;
  int pausePosition = 0;
  int pauseCounter = 0;
  int waitPosition = 0;
  int widestLine = 0;
  int widestRawLine = 0;
  int hiddenBytes = 0;
  int resolutionFactor = 1;
  uint8_t colorsStale = 1;
  int edgeColorIndex = -1;
  int shadowColorIndex = -1;
  std::vector<uint32_t> colorTable;
  int ownerDrawsNearest = 0;

  void MarkColorsStale() { colorsStale = 1; }
  // The colour-table entry, black for an index outside the table.
  uint32_t GetColor(int index) const;
  // Rebuilds the colour table from the system database when it is stale.
  void RefreshColors();
  void ResetReveal();
  void StepReveal();
  bool IsFullyShown() const;
  bool WillBeFullyShown() const;
  // Lays the text out without drawing; width and height in game units.
  void Measure(int* width, int* height);
  void RecordLineMetrics(int height);
  // One pass over the text: drawing (drawFlag 1) or measuring (0).
  void Draw(uint8_t drawFlag, double angle, double scaleX, double scaleY);
};

// The font size used for a requested size, by the window scale, the
// behaviour version and the system's platform identifier.
int ClampFontSize(int requested);
