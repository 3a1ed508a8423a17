// The six axes of the transforms of a simulation input, homothety along x, y, z then rotation by
// azimuth, dip and plunge, as one table for the count checks, the validation and the writers.
#ifndef ZARN_TRANSFORM_AXES_HPP
#define ZARN_TRANSFORM_AXES_HPP

// A(usage, axis, usageCode, note, ...): usage is the usage field of the transform, axis the
// stem of the fields of the axis (axis##ImageFlag, axis##Value, axis##Image), usageCode the code
// of a usage out of range and note the note of the axis' line in the text input file; the
// arguments after note are passed on to A.
#define ZARN_TRANSFORM_AXES(A, ...)                                                                  \
  A(homothetyUsage, homothetyXRatio, kErrHomothetyInvalidIntegerUsageHomothety, " // along x-axis",  \
    __VA_ARGS__)                                                                                     \
  A(homothetyUsage, homothetyYRatio, kErrHomothetyInvalidIntegerUsageHomothety, " // along y-axis",  \
    __VA_ARGS__)                                                                                     \
  A(homothetyUsage, homothetyZRatio, kErrHomothetyInvalidIntegerUsageHomothety, " // along z-axis",  \
    __VA_ARGS__)                                                                                     \
  A(rotationUsage, rotationAzimuth, kErrRotationInvalidIntegerUsageRotation, " // azimuth angle",    \
    __VA_ARGS__)                                                                                     \
  A(rotationUsage, rotationDip, kErrRotationInvalidIntegerUsageRotation, " // dip angle", __VA_ARGS__) \
  A(rotationUsage, rotationPlunge, kErrRotationInvalidIntegerUsageRotation, " // plunge angle", __VA_ARGS__)

#endif
