// A camera's stream formats, standard controls and still trigger: the work behind the flat
// API's exports and the camera handle API's, done under the camera's lock by the caller.
#pragma once

#include <cstdint>

#include "uvccam.h"

struct Camera;

// The pin's formats into records (null: only their count): the count, or 0 written, -1 failure.
int32_t ListFormats(Camera &camera, int32_t stillPin, ImageProperty *records);
// Sets the pin's format and builds the graph again: 0 running again, -1 failure (also when the
// preview was not running: the format is in force), -2 no device open.
int32_t SelectFormat(Camera &camera, int32_t stillPin, const ImageProperty *record);
int32_t ReadCurrentFormat(Camera &camera, int32_t stillPin, ImageProperty *record);

int32_t GetControl(Camera &camera, int32_t propertyId, CameraControlInfo *info);
int32_t SetControl(Camera &camera, int32_t propertyId, int32_t value, int32_t autoMode);

// Arms the still grabber and triggers the still pin: 0, -2 no device open, -1 no still branch.
int32_t TriggerStill(Camera &camera);
