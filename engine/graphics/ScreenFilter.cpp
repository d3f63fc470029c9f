/*
 * Holds only the out-of-line destructor of the filter settings class.
 */
#include "engine/graphics/ScreenFilter.h"

CScreenFilter::~CScreenFilter() = default;
