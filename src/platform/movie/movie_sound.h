// Internal: a movie's sound track as a decoder of the kit's mixer: float
// stereo at the mixer's rate, converted with libswresample. Positions count
// output frames from the start of the track, so seeking back decodes from the
// start again and a given position always gives the same samples.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/movie/movie_demux.h"
#include "platform/movie/movie_source.h"
#include "platform/sound/sound_decoder.h"

// Null when the source has no decodable sound track. The decoder reports
// `lengthFrames` as its length (the movie's pictures decide how long it lasts);
// a shorter track ends early, a longer one is cut there. With `decoded` (the
// whole track, decoded as the pictures were) it reads those frames first and
// opens the source only to go back.
std::unique_ptr<SoundDecoder> OpenMovieSound(std::shared_ptr<const MovieSource> source, int64_t lengthFrames,
                                             std::unique_ptr<MovieSoundFrames> decoded = nullptr);
