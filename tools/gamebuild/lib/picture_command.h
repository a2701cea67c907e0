// The picture command (code 150) in a named form: an object whose fields
// name the operation, the show kind, blend, anchor, zoom mode and the other
// bit fields, encoded to the command's raw arguments and dumped back.
#pragma once

#include <nlohmann/json.hpp>

#include "db_writer.h"

namespace gamebuild {

constexpr int32_t GAMEBUILD_PICTURE_CODE = 150;

// True for a command written in the named form ({"picture": "show", ...}).
bool IsNamedPictureCommand(const nlohmann::json& command);
// The raw command of a named form; BuildError on unknown keys or values.
CommandDescription ParsePictureCommand(const nlohmann::json& command);
// The named form of a raw picture command when encoding it gives exactly the
// same command back; null otherwise (the caller keeps the raw form).
nlohmann::json PictureCommandToJson(const std::vector<int32_t>& argsAfterCode, int indent,
                                    const std::vector<std::string>& strings);

}  // namespace gamebuild
