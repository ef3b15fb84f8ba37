#!/bin/sh
# The guest's first process: the shared root, read-only, under a writable tmpfs, the staged files
# at /guest (read-only) and the results at /results, then the staged guest-session.sh as the new
# first process.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
while read -r module; do insmod "/modules/$module"; done </modules/order
mkdir -p /lower /rw
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 root /lower
mount -t tmpfs -o mode=0755 tmpfs /rw
mkdir -p /rw/upper /rw/work
mount -t overlay -o lowerdir=/lower,upperdir=/rw/upper,workdir=/rw/work overlay /newroot
mkdir -p /newroot/guest /newroot/results
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 stage /newroot/guest
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 results /newroot/results
umount /proc /sys
mount --move /dev /newroot/dev
exec switch_root /newroot /bin/bash /guest/guest-session.sh
