// The BASIC maths commands: trigonometry in degrees with guarded domains,
// modulo, powers and roots, the text length of a number and a box overlap.
#pragma once

double SinDeg(double degrees);
double CosDeg(double degrees);
double TanDeg(double degrees);
double ATan2Deg(double y, double x);
double ASinDeg(double x);
double ACosDeg(double x);
double Power(double base, double exponent);
double IntMod(double a, double b);
double FloatMod(double a, double b);
double SquareRoot(double x);
double AbsValue(double x);
double NumberTextLength(double x);
double BoxesOverlap(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2);
