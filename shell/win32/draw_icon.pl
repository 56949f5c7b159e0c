#!/usr/bin/perl
# Draws the watcher's icon and writes it as a Windows icon file: one icon in two
# images, 32 by 32 and 16 by 16 pixels, 16 colours each (the standard 16-colour
# palette), with a transparency mask. The picture, a white eighth note on a blue
# disc with a dark rim, is described once in unit coordinates and sampled at
# each size.
#   perl draw_icon.pl OUTPUT.ico
use strict;
use warnings;

my $output = shift or die "usage: draw_icon.pl OUTPUT.ico\n";

# The standard 16-colour palette, as blue, green, red, reserved.
my @palette = (
  [0, 0, 0], [0, 0, 128], [0, 128, 0], [0, 128, 128], [128, 0, 0], [128, 0, 128], [128, 128, 0],
  [192, 192, 192], [128, 128, 128], [0, 0, 255], [0, 255, 0], [0, 255, 255], [255, 0, 0],
  [255, 0, 255], [255, 255, 0], [255, 255, 255],
);
my ($kTransparent, $kRim, $kDisc, $kNote) = (-1, 4, 12, 15);  # none, navy, blue, white

# The colour at the centre of pixel (x, y) of a size-by-size image, y from the top.
sub colourAt {
  my ($x, $y, $size) = @_;
  my ($u, $v) = (($x + 0.5) / $size, ($y + 0.5) / $size);
  my $r = sqrt(($u - 0.5) ** 2 + ($v - 0.5) ** 2);
  return $kTransparent if $r > 0.5;
  my $rim = $size >= 32 ? 0.06 : 0.07;
  return $kRim if $r > 0.5 - $rim;
  # The note: an oval head low on the left, a stem up its right side, a flag.
  my ($hu, $hv) = (0.42, 0.70);
  my $head = (($u - $hu) / 0.15) ** 2 + (($v - $hv) / 0.11) ** 2;
  return $kNote if $head <= 1;
  my $stem = $size >= 32 ? 0.10 : 0.13;  # at least two pixels wide
  return $kNote if $u >= 0.53 && $u <= 0.53 + $stem && $v >= 0.22 && $v <= 0.70;
  return $kNote if $u > 0.53 && $u <= 0.76 && $v >= 0.22 && $v <= 0.22 + 0.12 + ($u - 0.53) * 0.9
                && $v >= 0.22 + ($u - 0.53) * 0.9;
  return $kDisc;
}

# One image: the bitmap header (height doubled for the mask), the palette, the
# 4-bit colours and the 1-bit mask, both bottom-up with rows padded to 4 bytes.
sub image {
  my ($size) = @_;
  my $header = pack('V l< l< v v V V l< l< V V', 40, $size, 2 * $size, 1, 4, 0, 0, 0, 0, 16, 0);
  my $colours = join '', map { pack('C4', @$_, 0) } @palette;
  my ($pixels, $mask) = ('', '');
  for (my $y = $size - 1; $y >= 0; --$y) {
    my ($row, $maskRow) = ('', '');
    for (my $x = 0; $x < $size; $x += 2) {
      my @pair = map { colourAt($_, $y, $size) } ($x, $x + 1);
      $row .= pack('C', (($pair[0] < 0 ? 0 : $pair[0]) << 4) | ($pair[1] < 0 ? 0 : $pair[1]));
    }
    my $bits = join '', map { colourAt($_, $y, $size) < 0 ? '1' : '0' } 0 .. $size - 1;
    $maskRow = pack('B*', $bits);
    $row .= "\0" x ((4 - length($row) % 4) % 4);
    $maskRow .= "\0" x ((4 - length($maskRow) % 4) % 4);
    $pixels .= $row;
    $mask .= $maskRow;
  }
  return $header . $colours . $pixels . $mask;
}

my @sizes = (32, 16);
my @images = map { image($_) } @sizes;
my $file = pack('v v v', 0, 1, scalar @sizes);
my $offset = 6 + 16 * @sizes;
for my $i (0 .. $#sizes) {
  $file .= pack('C C C C v v V V', $sizes[$i], $sizes[$i], 16, 0, 1, 4, length $images[$i], $offset);
  $offset += length $images[$i];
}
$file .= join '', @images;
open my $out, '>:raw', $output or die "draw_icon.pl: cannot write $output: $!\n";
print $out $file;
close $out or die "draw_icon.pl: cannot write $output: $!\n";
