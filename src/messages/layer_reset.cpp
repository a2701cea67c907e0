/*
 * Switches later message lookups back to English.
 */
#include "messages/layer_reset.h"

#include "messages/messages.h"

// Keep this 1 equal to MessageLanguage's initialiser.
void ResetMessagesLayer() { MessageLanguage = 1; }
